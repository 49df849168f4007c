/*
 * Tests for saving and loading whole scenes. They cover the round trip, undo history and the
 * changed flag after a save, Save As and Save Copy, failed writes that must leave the old file
 * intact, backups, unreadable files, the save-changes prompt, a load cancelled at the prompt,
 * unique ids after a load, the later-release warning, and the tool, panel and play-range state
 * carried in the file. FillScene makes one undoable change, so the scene counts as changed.
 * WriteRaw writes the tree as it stands, without the state a save adds.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "foundation/listener_hooks.h"
#include "scene/files/save_prompt.h"
#include "scene/files/scene_load.h"
#include "scene/files/scene_paths.h"
#include "scene/files/scene_release.h"
#include "scene/files/scene_save.h"
#include "scene/files/tests/files_fixture.h"
#include "scene/files/ui_state.h"
#include "scene/scene_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/tests/tree_compare.h"
#include "scene/tree_file.h"
#include "shell/vu_cache.h"
#include "tracking/tracker_attrs.h"

namespace molt {
namespace {

class LoadSaveTest : public FilesTest {
 protected:
  // A scene with a camera and a moving object, trackers on both, an extra point and a spline.
  void FillScene() {
    SceneDocument& d = *doc_;
    d.UndoBegin();
    const int32_t object = d.objects().NewObject(1);
    d.trackers().NewTracker(0);
    d.trackers().NewTracker(object);
    d.trackers().NewTracker(0);
    d.shots().NewExtraPoint();
    d.roto().NewSpline(0, 0);
    // One accepted undo step, which also marks the scene changed.
    d.UndoAccept("fill");
  }
  std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Gives an empty string for a missing file, so byte comparisons still run.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Writes the document's tree as it is (no save-time state) to a file.
  std::string WriteRaw(const std::string& name) {
    const std::string path = InFolder(name);
    // Bypasses SaveScene. No path, id or tool state is written, and the changed state is left as
    // it is.
    EXPECT_EQ(doc_->WriteFile(path.c_str()), 1);
    return path;
  }
};

TEST_F(LoadSaveTest, SavedSceneLoadsBackIdentical) {
  FillScene();
  doc_->set_scene_path(InFolder("a.mtz").c_str());
  ASSERT_TRUE(SaveScene(*doc_, kSaveNormal));
  EXPECT_EQ(doc_->Changes(), 0);

  SceneDocument second(1);
  ASSERT_EQ(LoadScene(second, InFolder("a.mtz").c_str(), 0), kLoaded);
  EXPECT_TRUE(Messages().empty());  // the current release: no upgrade message
  EXPECT_EQ(RowCount(second, TRACKER), 3);
  EXPECT_EQ(RowCount(second, OBJECT), 2);
  // The loaded tree is the file's tree: nothing was upgraded or remapped.
  NodeTab* file = ReadTreeFile(InFolder("a.mtz").c_str());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(TreeDifference(file, second.Root()), "");
  delete file;
  // A loaded scene starts with no undo history and no changes.
  EXPECT_EQ(second.Undos().Count(), 0);
  EXPECT_EQ(second.Changes(), 0);
  EXPECT_EQ(std::string(second.scene_path().Text()), InFolder("a.mtz"));
}

TEST_F(LoadSaveTest, SaveLeavesNoUndoStepAndKeepsTheMemoryState) {
  FillScene();
  const int32_t undos = doc_->Undos().Count();
  const std::string before = Text(SCENE, kScenePathAttr);
  doc_->set_scene_path(InFolder("b.mtz").c_str());
  ASSERT_TRUE(SaveScene(*doc_, kSaveNormal));
  EXPECT_EQ(doc_->Undos().Count(), undos);
  // The save writes the path into the file only. The in-memory attribute keeps its earlier value
  // and no undo step is added.
  EXPECT_EQ(Text(SCENE, kScenePathAttr), before);
  SceneStore file;
  ASSERT_EQ(file.ReadFile(InFolder("b.mtz").c_str()), 1);
  StringBuf stored;
  GetStoreText(file, &stored, SCENE, kScenePathAttr);
  EXPECT_EQ(std::string(stored.Text()), InFolder("b.mtz"));
  // The file also records the last unique id issued.
  EXPECT_EQ(SafeStoreId(file, 0, SCENE, kSceneLastIdAttr), LastUniqueId());
}

TEST_F(LoadSaveTest, SaveAsAsksAndCancelChangesNothing) {
  FillScene();
  // The scripted answer cancels the file dialog. The save fails, the scene stays unnamed and stays
  // changed.
  ui_.Script({kIdCancel, ""});
  EXPECT_FALSE(SaveScene(*doc_, kSaveAs));
  EXPECT_TRUE(doc_->scene_path().Empty());
  EXPECT_NE(doc_->Changes(), 0);
  ui_.Script({kIdOk, InFolder("chosen.mtz")});
  // A copy writes the chosen file without naming the scene or clearing its changes.
  EXPECT_TRUE(SaveScene(*doc_, kSaveCopy));
  EXPECT_NE(doc_->Changes(), 0);  // a copy leaves the scene changed
  EXPECT_TRUE(FileReadable(InFolder("chosen.mtz")));
}

TEST_F(LoadSaveTest, FailedSaveLeavesTheOldFileAndTheChangedState) {
  doc_->set_scene_path(InFolder("keep/s.mtz").c_str());
  mkdir(InFolder("keep").c_str(), 0755);
  ASSERT_TRUE(SaveScene(*doc_, kSaveNormal));
  const std::string old = Bytes(InFolder("keep/s.mtz"));
  FillScene();
  // A read-only scene file is not replaced (as Windows refuses to).
  chmod(InFolder("keep/s.mtz").c_str(), 0444);
  // Drains earlier messages so that exactly one failure message can be counted.
  Messages();
  EXPECT_FALSE(SaveScene(*doc_, kSaveNormal));
  EXPECT_NE(doc_->Changes(), 0);
  EXPECT_EQ(Bytes(InFolder("keep/s.mtz")), old);
  auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  // rfind at position 0 checks that the message begins with this text.
  EXPECT_EQ(messages[0].rfind("File could not be written(3x), please re-save!\r", 0), 0u);
  // A disk that fills up while the new file is written (a file-size limit fails the writes
  // for every user, root included).
  chmod(InFolder("keep/s.mtz").c_str(), 0644);
  rlimit saved_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved_limit), 0);
  rlimit small = saved_limit;
  // Writes past 64 bytes now fail. SIGXFSZ is ignored so the write returns an error instead of
  // ending the process.
  small.rlim_cur = 64;
  void (*saved_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved = SaveScene(*doc_, kSaveNormal);
  // The limit and handler are restored before any check, so a failed assertion cannot leave them
  // in place for later tests.
  setrlimit(RLIMIT_FSIZE, &saved_limit);
  signal(SIGXFSZ, saved_handler);
  EXPECT_FALSE(saved);
  EXPECT_NE(doc_->Changes(), 0);
  // The old bytes are intact, so the new file cannot have been written over the old one in place.
  EXPECT_EQ(Bytes(InFolder("keep/s.mtz")), old);
}

TEST_F(LoadSaveTest, BackupKeepsThePreviousFileBesideTheNewOne) {
  // Preference 251 set to 1 turns on the backup copy.
  SetStoreInt(doc_->prefs(), 1, 251);
  doc_->set_scene_path(InFolder("c.mtz").c_str());
  ASSERT_TRUE(SaveScene(*doc_, kSaveNormal));
  EXPECT_FALSE(FileReadable(InFolder("c.mtz.bac")));  // no previous file, no backup
  const std::string first = Bytes(InFolder("c.mtz"));
  FillScene();
  ASSERT_TRUE(SaveScene(*doc_, kSaveNormal));
  // The backup holds the previous file's bytes; the new file differs from them.
  EXPECT_EQ(Bytes(InFolder("c.mtz.bac")), first);
  EXPECT_NE(Bytes(InFolder("c.mtz")), first);
}

TEST_F(LoadSaveTest, UnreadableFileLeavesTheOpenSceneAsItWas) {
  FillScene();
  doc_->set_scene_path(InFolder("open.mtz").c_str());
  ASSERT_TRUE(SaveScene(*doc_, kSaveNormal));
  std::ofstream(InFolder("bad.mtz")) << "not a scene";
  std::string truncated = Bytes(InFolder("open.mtz"));
  truncated.resize(truncated.size() / 2);
  std::ofstream(InFolder("half.mtz"), std::ios::binary) << truncated;
  // A text file, a file cut in half and a missing file. Each fails with a single message, and the
  // open scene keeps its path, trackers and undo history.
  for (const char* name : {"bad.mtz", "half.mtz", "missing.mtz"}) {
    Messages();
    EXPECT_EQ(LoadScene(*doc_, InFolder(name).c_str(), 0), kLoadFailed) << name;
    EXPECT_EQ(std::string(doc_->scene_path().Text()), InFolder("open.mtz"));
    EXPECT_EQ(RowCount(*doc_, TRACKER), 3);
    EXPECT_GT(doc_->Undos().Count(), 0);
    EXPECT_EQ(Messages().size(), 1u) << name;
  }
}

TEST_F(LoadSaveTest, SavePromptAnswers) {
  doc_->set_scene_path(InFolder("p.mtz").c_str());
  // Returns 1 when the caller may go on and 0 when the caller must stop; an unchanged scene asks
  // nothing.
  EXPECT_EQ(AskSaveChanges(*doc_), 1);  // unchanged: nothing asked
  EXPECT_TRUE(Messages().empty());
  FillScene();
  ui_.ScriptId(kIdCancel);
  EXPECT_EQ(AskSaveChanges(*doc_), 0);
  ui_.ScriptId(kIdNo);
  // No lets the caller go on without saving, and the scene keeps its changes.
  EXPECT_EQ(AskSaveChanges(*doc_), 1);
  EXPECT_NE(doc_->Changes(), 0);  // the scene stays changed while it stays open
  EXPECT_EQ(Messages(),
            (std::vector<std::string>{"Scene changed, save file?", "Scene changed, save file?"}));
  ui_.ScriptId(kIdYes);
  // Yes saves to the scene's path and clears the changes.
  EXPECT_EQ(AskSaveChanges(*doc_), 1);
  EXPECT_EQ(doc_->Changes(), 0);
  EXPECT_TRUE(FileReadable(InFolder("p.mtz")));
  // Auto-save on a named scene saves without asking; on an unnamed one it asks.
  SetStoreInt(doc_->prefs(), 1, 246);
  // Auto-save settings: preference 246 set to 1, and preference 83 set to 5.
  SetStoreInt(doc_->prefs(), 5, 83);
  FillScene();
  Messages();
  EXPECT_EQ(AskSaveChanges(*doc_), 1);
  EXPECT_TRUE(Messages().empty());
  doc_->set_scene_path("");
  FillScene();
  ui_.ScriptId(kIdNo);
  // With no name there is nowhere to save, so the question is asked once and No goes on.
  EXPECT_EQ(AskSaveChanges(*doc_), 1);
  EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(LoadSaveTest, LoadCancelledAtThePromptChangesNothing) {
  FillScene();
  const std::string path = WriteRaw("x.mtz");
  const int32_t undos = doc_->Undos().Count();
  ui_.ScriptId(kIdCancel);
  // The scene is changed, so loading asks first. Cancel leaves the undo history and the empty path
  // as they were.
  EXPECT_EQ(LoadScene(*doc_, path.c_str(), 0), kLoadCancelled);
  EXPECT_EQ(doc_->Undos().Count(), undos);
  EXPECT_TRUE(doc_->scene_path().Empty());
}

TEST_F(LoadSaveTest, IdsIssuedAfterALoadStayAboveEveryLoadedId) {
  // A file from a machine whose clock ran far ahead.
  const UniqueId ahead = LastUniqueId() + (int64_t{1} << 40);
  doc_->SuppressUndo();
  doc_->trackers().NewTracker(0);
  SetStoreId(*doc_, ahead, TRACKER, 0, TRACKER_RUID);
  SetStoreId(*doc_, ahead - 5, SCENE, kSceneLastIdAttr);
  doc_->EndUndoSuppress();
  doc_->SetChanges(0);
  const std::string path = WriteRaw("fast.mtz");
  SceneDocument other(1);
  ASSERT_EQ(LoadScene(other, path.c_str(), 0), kLoaded);
  // New ids must exceed the largest id found in the file, not only the stored last id.
  EXPECT_GT(NewUniqueId(), ahead);
}

TEST_F(LoadSaveTest, LaterReleaseIsWarnedAboutAndKeepsItsNumber) {
  doc_->SuppressUndo();
  // 2023.05 is shown in the message as release 2305.
  SetStoreDouble(*doc_, 2023.05, SCENE, SCENE_VERSION);
  doc_->EndUndoSuppress();
  doc_->SetChanges(0);
  const std::string path = WriteRaw("later.mtz");
  SceneDocument other(1);
  Messages();
  ASSERT_EQ(LoadScene(other, path.c_str(), 0), kLoaded);
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "File is from a later version(2305) than your Moltrave 2304,  "
                            "success questionable."}));
  // The loaded scene keeps the later number rather than taking the running release's.
  EXPECT_DOUBLE_EQ(SafeStoreDouble(other, 0, SCENE, SCENE_VERSION), 2023.05);
}

}  // namespace
}  // namespace molt

namespace molt {
namespace {

TEST_F(LoadSaveTest, ToolStateTravelsWithTheSceneAndStartsNothing) {
  // Preference value 3 makes a load restore the scene's window settings.
  SetStoreInt(doc_->prefs(), 3, kPrefVuCacheMode);  // always load the scene's window settings
  doc_->display().tool_type = 3;
  doc_->display().view_flags |= 0x2;
  // The assistant was shown when the scene was saved.
  InstallListenerHooks(nullptr, [] { return int32_t{1}; });
  TheAssistantPlacement() = AssistantPlacement{10, 20, 300, 400, 0};
  doc_->set_scene_path(InFolder("ui.mtz").c_str());
  ASSERT_TRUE(SaveScene(*doc_, kSaveNormal));
  // Removes the hook and clears all the state, so that whatever comes back after the load comes
  // from the file.
  InstallListenerHooks(nullptr, nullptr);
  TheAssistantPlacement() = AssistantPlacement{};
  doc_->display().tool_type = 0;
  doc_->display().view_flags &= ~0x2;
  ProgramVuCaches().Clear();
  ASSERT_EQ(LoadScene(*doc_, InFolder("ui.mtz").c_str(), 0), kLoaded);
  EXPECT_EQ(doc_->display().tool_type, 3);
  // Bit 0x2 was set when saving but is not restored by the load.
  EXPECT_EQ(doc_->display().view_flags & 0x2, 0);  // that bit never comes from the file
  EXPECT_EQ(TheAssistantPlacement().left, 10);
  EXPECT_EQ(TheAssistantPlacement().state, 0);  // recorded, and no program was started
}

}  // namespace
}  // namespace molt

namespace molt {
namespace {

TEST_F(LoadSaveTest, PlayRangeFramePanelAndRoomsComeBackWithTheScene) {
  doc_->SuppressUndo();
  // The shot is lengthened to frame 20, so the play range 3 to 7 and frame 5 fall inside it.
  SetStoreInt(*doc_, 20, SHOT, 0, SHOT_END);
  doc_->EndUndoSuppress();
  doc_->SyncActiveObject();
  doc_->SetPlayRange(3, 7);
  doc_->SetCurrentFrame(5);
  doc_->set_current_panel(4);
  const int32_t rooms = doc_->rooms().Count();
  doc_->set_scene_path(InFolder("state.mtz").c_str());
  ASSERT_TRUE(SaveScene(*doc_, kSaveNormal));
  SceneDocument other(1);
  ASSERT_EQ(LoadScene(other, InFolder("state.mtz").c_str(), 0), kLoaded);
  EXPECT_EQ(other.play_start(), 3);
  EXPECT_EQ(other.play_end(), 7);
  EXPECT_EQ(other.current_frame(), 5);
  EXPECT_EQ(other.current_panel(), 4);
  // The saved rooms come back with the same count.
  EXPECT_EQ(other.rooms().Count(), rooms);
}

}  // namespace
}  // namespace molt
