/*
 * Tests the layout file reader, the user-then-factory loading order, reading of damaged files,
 * writing layouts and rooms into a scene, and the locked-item warning's quiet interval. The
 * fixture makes a fresh temporary folder with user and program subfolders, points the application
 * folders at it and empties the program-wide layout list, undoing this on teardown so tests do not
 * see each other's layouts.
 */
#include "panels/view_layouts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/app_folders.h"
#include "panels/room_manager.h"
#include "panels/warn_locked.h"
#include "scene/scene_attr_numbers.h"
#include "scene/store_text.h"
#include "scene/store_values.h"
#include "scene/tests/check_capture.h"

namespace molt {
namespace {

class ViewLayoutsTest : public ::testing::Test {
 protected:
  ViewLayoutsTest() {
    char pattern[] = "/tmp/molt_layouts_XXXXXX";
    // mkdtemp fills in the XXXXXX of pattern in place and returns it; the result is copied into
    // folder_.
    folder_ = mkdtemp(pattern);
    SetUserFolder((folder_ + "/user").c_str());
    std::filesystem::create_directory(folder_ + "/user");
    std::filesystem::create_directory(folder_ + "/program");
    // The factory layout file is written into the program subfolder, the folder of this program
    // path.
    SetProgramPath((folder_ + "/program/moltrave64.exe").c_str());
    // The layout list is program-wide, so it is emptied before and after each test.
    ProgramLayouts().clear();
  }
  ~ViewLayoutsTest() override {
    ProgramLayouts().clear();
    SetUserFolder("");
    std::filesystem::remove_all(folder_);
  }
  void Write(const char* where, const std::string& text) {
    // The temporary stream is flushed and closed at the end of the statement, before the test
    // reads the file.
    std::ofstream(folder_ + "/" + where + "/" + kLayoutFileName) << text;
  }

  CheckCapture checks_;
  std::string folder_;
};

TEST_F(ViewLayoutsTest, ReadsLayoutsAndTheirPanes) {
  Write("user",
        "2 Side by Side\n    cam 0 0 0.5 1\n    PERSPECT 0.5 0 1 1\n"
        "1 Odd\n    nosuchview 0 0 1 1\n");
  // 7 is beyond the two layouts the file holds, so LoadLayouts resets it to 0.
  int32_t view_type = 7;
  LoadLayouts(&view_type, false);
  const ViewLayoutList& list = ProgramLayouts();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "Side by Side");
  ASSERT_EQ(list[0].panes.size(), 2u);
  EXPECT_EQ(list[0].panes[1].kind, 13);  // keywords compare without regard to case
  EXPECT_EQ(list[0].panes[1].left, 0.5);
  // The home rectangle is a copy of the rectangle as read.
  EXPECT_EQ(list[0].panes[1].home_left, 0.5);
  EXPECT_EQ(list[1].panes[0].kind, 0);  // an unknown keyword reads as a camera
  EXPECT_EQ(view_type, 0);              // beyond the list
  EXPECT_EQ(FindLayout(list, "side BY side"), 0);
  EXPECT_EQ(FindLayout(list, "Quad"), -1);
}

TEST_F(ViewLayoutsTest, FactoryLayoutsAndMissingFiles) {
  Write("program", "1 Factory\n    cam 0 0 1 1\n");
  int32_t view_type = 0;
  LoadLayouts(&view_type, false);  // no user file: the factory one
  ASSERT_EQ(ProgramLayouts().size(), 1u);
  EXPECT_EQ(ProgramLayouts()[0].name, "Factory");
  std::filesystem::remove(folder_ + "/program/" + kLayoutFileName);
  // With factory set the user folder is not tried, and the program file was removed, so nothing
  // opens and the list from the previous load stays.
  LoadLayouts(&view_type, true);  // neither opens: unchanged
  EXPECT_EQ(ProgramLayouts().size(), 1u);
}

TEST_F(ViewLayoutsTest, DamagedFilesEndTheListWhereTheyStopReading) {
  // 63 bytes is exactly the name limit, so the name reads whole.
  const std::string long_name(63, 'n');
  // The huge count reads one pane, then "garbage line" fails as a pane line, which ends that
  // layout and the whole list.
  Write("user", "1 " + long_name + "\n    cam 0 0 1 1\n2000000000 Huge\n    cam 0 0 1 1\n" +
                    "garbage line\n");
  LoadLayouts(nullptr, false);
  const ViewLayoutList& list = ProgramLayouts();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, long_name.c_str());
  EXPECT_EQ(list[1].panes.size(), 1u);  // the count is not trusted
}

TEST_F(ViewLayoutsTest, LayoutsAndRoomsGoIntoTheScene) {
  SceneStore scene;
  scene.SuppressUndo();
  scene.NewNodeTab(SCENE);
  ViewLayoutList list(2);
  list[0].name.AssignText("One");
  // Kind 13 is perspect; right is 0.5 and home_right is 1, which the checks below read back as
  // columns 4 and 8 (2 plus the value's position).
  list[0].panes.push_back(ViewPane{13, 0, 0, 0.5, 1, 0, 0, 1, 1});
  list[1].name.AssignText("Two");
  WriteLayoutsToScene(scene, list, 1);
  StringBuf text;
  GetStoreText(scene, &text, SCENE, SCENE_LAYINFO, 1);
  EXPECT_EQ(text, "Two");
  // Only layout 0 has a pane, so the pane table has a single row.
  EXPECT_EQ(scene.GetCount(SCENE, SCENE_PANEINFO), 1);
  GetStoreText(scene, &text, SCENE, SCENE_PANEINFO, 0, 1);
  EXPECT_EQ(text, "perspect");
  EXPECT_EQ(GetStoreDouble(scene, SCENE, SCENE_PANEINFO, 0, 4), 0.5);
  EXPECT_EQ(GetStoreDouble(scene, SCENE, SCENE_PANEINFO, 0, 8), 1.0);
  GetStoreText(scene, &text, SCENE, SCENE_LIVEVIEW);
  EXPECT_EQ(text, "Two");

  RoomManager rooms;
  rooms.LoadBuiltIn();
  ASSERT_GT(rooms.Count(), 1);
  rooms.set_current(1);
  rooms.StoreInScene(scene);
  EXPECT_EQ(scene.GetCount(SCENE, kSceneRoomsAttr), rooms.Count());
  EXPECT_EQ(GetStoreInt(scene, SCENE, kSceneCurrentRoomAttr), 1);
  // Finding the current room by its name gives back its index, which depends on built-in names
  // being unique.
  EXPECT_EQ(rooms.FindByName(rooms.CurrentName().Text()), 1);
  EXPECT_EQ(rooms.FindByName("no such room"), -1);
  scene.EndUndoSuppress();
}

TEST(WarnLockedTest, ShowsTheWarningAtMostOncePerInterval) {
  HeadlessUi ui;
  ScopedUi scope(&ui);
  // The last warning time is process-wide, so it is reset for the first call to warn at once.
  ResetWarnLockedForTest();
  WarnLocked();
  EXPECT_EQ(ui.status(), kLockedItemWarning);
  ui.SetStatusText("");
  WarnLocked();  // within the interval: nothing
  EXPECT_EQ(ui.status(), "");
}

}  // namespace
}  // namespace molt
