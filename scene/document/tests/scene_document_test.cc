/*
 * Tests for SceneDocument: view flags read from and written back to the preferences, the shell
 * calls made by headless and windowed documents, the splash layout, sticky settings carried in the
 * main window's store, window-settings stores copied into a new scene, and an empty document
 * answering without failed checks. Each test sets preferences or files through the DocumentTest
 * fixture before a document is constructed or a new scene is made, since those steps read them.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "scene/document/sticky_globals.h"
#include "scene/things/selection.h"
#include "scene/document/tests/document_fixture.h"
#include "scene/scene_attr_numbers.h"

namespace molt {
namespace {

// Records what a document asks of its shell.
class RecordingShell : public DocumentShell {
 public:
  // Puts the shell itself into the main menu slot, so a test can see that a windowed document got
  // its window objects.
  void CreateWindowObjects(SceneDocument& doc) override {
    ++created;
    doc.set_window_slot(kSlotMainMenu, this);
  }
  void LoadButtonImages(SceneDocument&) override { ++buttons; }
  // Counts every destroy call, with or without window objects, and empties the slot that
  // CreateWindowObjects filled.
  void DestroyWindowObjects(SceneDocument& doc) override {
    ++destroyed;
    doc.set_window_slot(kSlotMainMenu, nullptr);
  }
  void UpdateMainTitle() override { ++titles; }
  void InvalidateAllViews() override { ++invalidated; }
  void ShowPlayBarFrame(const char* text) override { frame_text = text; }
  int created = 0, buttons = 0, destroyed = 0, titles = 0, invalidated = 0;
  std::string frame_text;
};

TEST_F(DocumentTest, ViewFlagsFollowThePreferences) {
  struct Case {
    int32_t mesh_mode;
    int32_t shadows, trails, prefetch;
    int32_t set, clear;
  };
  // Each case sets four preferences; a fresh document must then have every bit of `set` on and
  // every bit of `clear` off.
  const Case cases[] = {
      {2097152, 0, 0, 0, 0x200000, 0x810},  // cartoon wireframe, no solid
      {1048592, 1, 0, 0, 0x100010 | 0x800, 0},
      {0, 0, 1, 1, 0x100 | 0x8000, 0x800},
  };
  for (const Case& c : cases) {
    SetPrefInt(72, c.mesh_mode);
    SetPrefInt(45, c.shadows);
    SetPrefInt(76, c.trails);
    SetPrefInt(32, c.prefetch);
    // Built inside the loop so that each case's preferences are read at construction.
    SceneDocument doc(1);
    EXPECT_EQ(doc.display().view_flags & c.set, c.set) << c.mesh_mode;
    EXPECT_EQ(doc.display().view_flags & c.clear, 0) << c.mesh_mode;
    EXPECT_EQ(doc.display().view_flags & kViewFlagsBase, kViewFlagsBase & ~0x100);
  }
  EXPECT_EQ(doc_->TestViewFlag(0x1 | 0x100000), 1);  // any one bit of the mask
  // What outlives the run goes back into the preferences at exit.
  doc_->SetViewFlag(kViewShadows, 1);
  doc_->SetViewFlag(kViewTrails, 0);
  doc_->SetTaffyFlag(0x40, 1);
  doc_->display().float_panel = 2;
  // Writes the shadow, trail, taffy and float panel settings back to preferences 45, 76, 77 and
  // 66; the check after it shows that this adds no undo unit to the preference store.
  doc_->StoreDisplayInPrefs();
  EXPECT_EQ(PrefInt(45), 1);
  EXPECT_EQ(PrefInt(76), 0);
  EXPECT_EQ(PrefInt(77) & 0x40, 0x40);
  EXPECT_EQ(PrefInt(66), 2);
  EXPECT_EQ(PrefStore()->Undos().Count(), 0);
  // Clearing a mask clears all of its bits, so testing the same mask then answers 0.
  doc_->SetViewFlag(0xC162EF, 0);
  EXPECT_EQ(doc_->TestViewFlag(0xC162EF), 0);
  // Taffy flags answer like view flags: 0x300 tests true with only 0x100 set.
  doc_->SetTaffyFlag(0x100, 1);
  EXPECT_EQ(doc_->TestTaffyFlag(0x300), 1);
}

TEST_F(DocumentTest, HeadlessAndWindowedDocumentsAndTheirShell) {
  RecordingShell shell;
  // Every document made from here on calls this shell; it is reset at the end because the shell
  // lives on this test's stack.
  SetDefaultDocumentShell(&shell);
  {
    // Argument 1 makes a headless document: no window objects are created and the slot stays
    // empty.
    SceneDocument headless(1);
    EXPECT_EQ(shell.created, 0);
    EXPECT_EQ(headless.window_slot(kSlotMainMenu), nullptr);
  }
  EXPECT_EQ(shell.destroyed, 1);  // tolerated without window objects
  {
    // Argument 0 makes a windowed document, which creates window objects and loads button images
    // once each.
    SceneDocument windowed(0);
    EXPECT_EQ(shell.created, 1);
    EXPECT_EQ(shell.buttons, 1);
    EXPECT_EQ(windowed.window_slot(kSlotMainMenu), &shell);
  }
  EXPECT_EQ(shell.destroyed, 2);
  SetDefaultDocumentShell(nullptr);
}

TEST_F(DocumentTest, SplashLayoutIsMadeOnceAtTheEndOfTheList) {
  // Three layouts with Splash in the middle, written before the document is made because the
  // windowed constructor reads them.
  std::ofstream(folder_ + "/layout14.ini") << "1 Quad\n    cam 0 0 1 1\n1 Splash\n    cam 0 0 1 1\n"
                                           << "1 Last\n    perspect 0 0 1 1\n";
  SceneDocument doc(0);  // a windowed document reads the layouts
  ASSERT_EQ(ProgramLayouts().size(), 3u);
  // Called twice, yet the count stays 3: Splash ends up last and Last moves up to index 1, so no
  // second splash layout is added.
  doc.ShowSplashLayout();
  doc.ShowSplashLayout();
  const ViewLayoutList& list = ProgramLayouts();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1].name, "Last");
  EXPECT_EQ(list[2].name, "Splash");
  // The current view type is the splash layout's index, and its single pane is a splash pane
  // reaching right 1 and home bottom 1.
  EXPECT_EQ(doc.view_type(), 2);
  ASSERT_EQ(list[2].panes.size(), 1u);
  EXPECT_EQ(list[2].panes[0].kind, kViewKindSplash);
  EXPECT_EQ(list[2].panes[0].right, 1);
  EXPECT_EQ(list[2].panes[0].home_bottom, 1);
  // A new scene takes the layouts into the scene with the first one current.
  doc.NewScene();
  EXPECT_EQ(doc.view_type(), 0);
  EXPECT_EQ(doc.GetCount(SCENE, SCENE_LAYINFO), 3);
  StringBuf text;
  GetStoreText(doc, &text, SCENE, SCENE_LIVEVIEW);
  EXPECT_EQ(text, "Quad");
}

TEST_F(DocumentTest, StickySettingsTravelInTheMainWindowsStore) {
  // The sticky globals are process-wide, so they are saved here and restored at the end for the
  // other tests.
  StickyGlobals saved = Sticky();
  EXPECT_EQ(Sticky().fuzrad, 40.0);
  VuCache store(kMainWindowCommand, 0, 1);
  ReadStickyGlobals(store);  // nothing stored: nothing changes
  EXPECT_EQ(Sticky().fuzrad, 40.0);
  // A value with many digits and a negative one, to show they survive writing.
  Sticky().fuzrad = 12.345678901234567;
  Sticky().relaxkernel = 17;
  Sticky().lidar_recenter = -1;
  WriteStickyGlobals(store);
  // Each global is stored under a "g." name with a type letter, "d" for the double and "i" for the
  // integer.
  EXPECT_GE(store.Find("g.fuzrad", "d"), 0);
  EXPECT_GE(store.Find("g.relaxkernel", "i"), 0);
  // Reset to the defaults so that what is read next can only come from the store.
  Sticky() = StickyGlobals();
  // Through the store's text form, as the scene carries it.
  VuCache parsed(0, 0, 0);
  ASSERT_TRUE(parsed.Parse(store.Serialize(false), 0));
  ReadStickyGlobals(parsed);
  // Compared with a tolerance because the double passes through text.
  EXPECT_NEAR(Sticky().fuzrad, 12.345678901234567, 1e-10);
  EXPECT_EQ(Sticky().relaxkernel, 17);
  // A field not set above comes back at its default, -0.7.
  EXPECT_EQ(Sticky().spn_density, -0.7);
  Sticky() = saved;
}

TEST_F(DocumentTest, WindowSettingsStoresComeFromThePreferencesIntoANewScene) {
  SceneStore& prefs = *PrefStore();
  // Undo is suppressed around the setup so the preference store records no undo for it.
  prefs.SuppressUndo();
  prefs.NewNodeTab(kPrefVuCaches);
  SetStoreText(prefs, "40002 0 1 r placement 10,20,310,420 i zoom 3", kPrefVuCaches, 0);
  prefs.EndUndoSuppress();
  doc_->NewScene();
  // NewScene loads the stored text into the program's window stores and also copies it unchanged
  // into the scene attribute.
  ASSERT_EQ(ProgramVuCaches().Count(), 1);
  int32_t zoom = 0;
  EXPECT_TRUE(ProgramVuCaches().At(0).GetInt("zoom", &zoom));
  EXPECT_EQ(zoom, 3);
  ASSERT_EQ(doc_->GetCount(SCENE, kSceneVuCachesAttr), 1);
  EXPECT_EQ(Text(SCENE, kSceneVuCachesAttr, 0), "40002 0 1 r placement 10,20,310,420 i zoom 3");
  // "Never load" leaves the program's stores alone.
  SetPrefInt(kPrefVuCacheMode, 0);
  // Emptied first so that a count of 0 after NewScene shows that nothing was loaded.
  ProgramVuCaches().Clear();
  doc_->NewScene();
  EXPECT_EQ(ProgramVuCaches().Count(), 0);
  EXPECT_EQ(doc_->GetCount(SCENE, kSceneVuCachesAttr), 0);
}

}  // namespace
}  // namespace molt

namespace molt {
namespace {

TEST_F(DocumentTest, AnEmptyDocumentAnswersWithoutFailedChecks) {
  // Before a new scene or a load the store has no tables at all.
  doc_->SyncActiveObject();
  // With no shot table the frame cannot move, so it stays 0.
  doc_->SetCurrentFrame(5);
  EXPECT_EQ(doc_->current_frame(), 0);
  std::unique_ptr<Thing> main(SelectionAsThing(*doc_));
  EXPECT_FALSE(main);
  EXPECT_EQ(SelectionItemCount(*doc_), 0);
  EXPECT_EQ(ExaminedObject(*doc_), 0);
  EXPECT_EQ(doc_->objects().Count(), 0);
  // No internal check failed during any of the calls above.
  EXPECT_TRUE(Checks().empty());
}

}  // namespace
}  // namespace molt
