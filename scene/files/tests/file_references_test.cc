/*
 * Tests for finding referenced files after a scene has moved. RelocateByCommonTail re-roots a
 * reference that shares folders with the old scene path. RelocateByFolderName finds the scene's
 * folder name inside a reference. FindFileInTree searches a folder tree within limits.
 * CheckFileReferences applies these rules to the shot names of a document, asks once about each
 * missing file, and counts what it rewrote and what stayed missing.
 */
#include "scene/files/file_references.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "scene/files/scene_paths.h"
#include "scene/files/scene_release.h"
#include "scene/files/tests/files_fixture.h"
#include "scene/shot_attr_numbers.h"

namespace molt {
namespace {

TEST(RelocateTest, CommonTailFollowsTheScenesMove) {
  struct Case {
    // A null candidate means no relocation is expected.
    const char *old_scene, *reference, *new_scene, *candidate;  // null: no candidate
  };
  const Case cases[] = {
      {"D:\\proj\\a\\s.mtz", "D:\\proj\\a\\plates\\x.mov", "E:\\new\\a\\s.mtz",
       "E:\\new\\a\\plates\\x.mov"},
      {"/p/a/s.mtz", "/P/A/plates/x.mov", "/q/a/s.mtz", "/q/a/plates/x.mov"},  // any case
      {"/p/a/s.mtz", "/p/a/plates/x.mov", "/q/a/t.mtz", nullptr},  // the scene was renamed
      {"/p/a/s.mtz", "/r/x.mov", "/q/s.mtz", nullptr},  // only the root in common: tail too long
      {"", "/p/x.mov", "/q/s.mtz", nullptr},
  };
  // The output string is checked only when a relocation was found.
  for (const Case& c : cases) {
    std::string out;
    const bool found = RelocateByCommonTail(c.old_scene, c.reference, c.new_scene, &out);
    EXPECT_EQ(found, c.candidate != nullptr) << c.reference;
    if (found && c.candidate) EXPECT_EQ(out, c.candidate);
  }
}

TEST(RelocateTest, FolderNameFindsTheScenesFolderInTheReference) {
  std::string out;
  // The scene's folder name show appears in the reference. Everything from there on is appended to
  // the new scene's parent folder.
  ASSERT_TRUE(RelocateByFolderName("C:\\jobs\\show\\plates\\x.mov", "F:\\work\\show\\s.mtz", &out));
  EXPECT_EQ(out, "F:\\work\\show\\plates\\x.mov");
  // The match ignores case but keeps the reference's spelling, SHOW.
  EXPECT_TRUE(RelocateByFolderName("/jobs/SHOW/x.mov", "/work/show/s.mtz", &out));
  EXPECT_EQ(out, "/work/SHOW/x.mov");
  EXPECT_FALSE(RelocateByFolderName("/jobs/other/x.mov", "/work/show/s.mtz", &out));
  // A scene path with no folder gives no folder name to look for.
  EXPECT_FALSE(RelocateByFolderName("/jobs/show/x.mov", "s.mtz", &out));
}

class ReferencesTest : public FilesTest {
 protected:
  // Creates a one-byte file, and any folders it needs, and returns the full path.
  std::string Make(const std::string& relative) {
    const std::string path = InFolder(relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "x";
    return path;
  }
  void SetShotName(int shot, const std::string& name) {
    // The shot name is written with undo suppressed, so these edits leave no undo steps.
    doc_->SuppressUndo();
    SetStoreText(*doc_, name.c_str(), SHOT, shot, SHOT_NAME);
    doc_->EndUndoSuppress();
  }
  std::string ShotName(int shot) { return Text(SHOT, shot, SHOT_NAME); }
};

TEST_F(ReferencesTest, FindFileInTreeIsBoundedAndSkipsLinkLoops) {
  const std::string deep = Make("t/a/b/c/d/file.txt");
  std::string found;
  EXPECT_TRUE(FindFileInTree(InFolder("t"), "file.txt", &found));
  EXPECT_EQ(found, deep);
  // The file sits four folders below t. Lowering either TreeSearchLimits field keeps it out of
  // reach.
  EXPECT_FALSE(FindFileInTree(InFolder("t"), "file.txt", &found, TreeSearchLimits{2, 100}));
  EXPECT_FALSE(FindFileInTree(InFolder("t"), "file.txt", &found, TreeSearchLimits{8, 2}));
  // Adds a link from t/a/loop back to t. The search for an absent file must still end, and it
  // returns false.
  ASSERT_EQ(symlink(InFolder("t").c_str(), InFolder("t/a/loop").c_str()), 0);
  EXPECT_FALSE(FindFileInTree(InFolder("t"), "absent.txt", &found));
}

TEST_F(ReferencesTest, MovedFootageIsFoundAndEachMissingFileAskedOnce) {
  // The scene was saved in old/ and now sits in new/, its footage moved along with it.
  const std::string plate = Make("new/a/plates/x.mov");
  doc_->SuppressUndo();
  // The stored scene path names old/ while the document now sits in new/. The common-tail rule
  // uses these two paths to move the shot-0 reference.
  SetStoreText(*doc_, InFolder("old/a/s.mtz").c_str(), SCENE, kScenePathAttr);
  doc_->NewShot();
  doc_->NewShot();
  doc_->EndUndoSuppress();
  doc_->set_scene_path(InFolder("new/a/s.mtz").c_str());
  SetShotName(0, InFolder("old/a/plates/x.mov"));
  SetShotName(1, InFolder("gone/y.mov"));
  SetShotName(2, InFolder("gone/y.mov"));
  // With preference 383 set to 1, the user is asked about each missing file. The one scripted
  // answer is Cancel.
  SetStoreInt(doc_->prefs(), 1, 383);  // ask about missing files
  ui_.Script({kIdCancel, ""});
  int32_t missing = 0;
  doc_->SuppressUndo();
  const int32_t rewritten = CheckFileReferences(*doc_, &missing);
  doc_->EndUndoSuppress();
  EXPECT_EQ(ShotName(0), plate);
  EXPECT_EQ(ShotName(1), InFolder("gone/y.mov"));
  EXPECT_GE(rewritten, 1);
  // Shots 1 and 2 name the same missing file. Both count as missing, but only one file dialog is
  // shown.
  EXPECT_EQ(missing, 2);
  int dialogs = 0;
  for (const auto& asked : ui_.TakeLog())
    if (asked.kind == "file") ++dialogs;
  EXPECT_EQ(dialogs, 1);  // the second shot takes the first answer
}

TEST_F(ReferencesTest, FileBesideOrBelowTheSceneAndPlaceholders) {
  // A file of the same name below the scene's folder is found by searching that folder tree.
  const std::string below = Make("proj/sub/deeper/clip.mov");
  doc_->set_scene_path(InFolder("proj/s.mtz").c_str());
  doc_->SuppressUndo();
  doc_->NewShot();
  doc_->EndUndoSuppress();
  SetShotName(0, "/nowhere/clip.mov");
  SetShotName(1, "/elsewhere/empty_shot_3.png");
  // With preference 383 at 0 nothing is asked, so the missing count stays 0.
  SetStoreInt(doc_->prefs(), 0, 383);
  int32_t missing = 0;
  doc_->SuppressUndo();
  CheckFileReferences(*doc_, &missing);
  doc_->EndUndoSuppress();
  EXPECT_EQ(ShotName(0), below);
  // The placeholder name is moved beside the scene even though no such file exists there.
  EXPECT_EQ(ShotName(1), InFolder("proj/empty_shot_3.png"));
  EXPECT_EQ(missing, 0);
}

}  // namespace
}  // namespace molt
