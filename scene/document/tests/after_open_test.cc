/*
 * Tests SceneDocument::AfterOpen: how it updates the recent-scene list and the scene path, what it
 * returns, and that it hands the scene state to the shell. The recording shell keeps each flags
 * value it receives, so a test can check that the state was applied once and with which flags.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/document/tests/document_fixture.h"
#include "scene/pref_recent.h"

namespace molt {
namespace {

class RecordingShell : public DocumentShell {
 public:
  void ApplySceneState(SceneDocument&, int flags) override { applied.push_back(flags); }
  std::vector<int> applied;
};

class AfterOpenTest : public DocumentTest {
 protected:
  std::vector<std::string> Recent() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < RecentSceneCount(); ++i) out.push_back(RecentSceneAt(i).Text());
    return out;
  }
  RecordingShell shell_;
};

TEST_F(AfterOpenTest, ALoadedFileGoesFirstInTheRecentListOnceAndTheStateIsApplied) {
  doc_->set_shell(&shell_);
  AddRecentScene("/work/b.mtz");
  AddRecentScene("/WORK/A.mtz");
  doc_->set_scene_path("/work/a.mtz");
  EXPECT_EQ(doc_->AfterOpen("/work/a.mtz", 0), 1);
  // Two entries, not three: the earlier "/WORK/A.mtz" is taken as the same file despite its letter
  // case and dropped, and the path just opened goes first.
  EXPECT_EQ(Recent(), (std::vector<std::string>{"/work/a.mtz", "/work/b.mtz"}));
  EXPECT_STREQ(doc_->scene_path().Text(), "/work/a.mtz");
  EXPECT_EQ(shell_.applied, std::vector<int>{0});
  // shell_ is destroyed before the base fixture resets doc_, so the document is detached from it
  // first.
  doc_->set_shell(nullptr);
}

TEST_F(AfterOpenTest, ANewSceneHasNoFileWhateverPathIsPassed) {
  doc_->set_shell(&shell_);
  doc_->set_scene_path("/work/old.mtz");
  const int32_t before = RecentSceneCount();
  EXPECT_EQ(doc_->AfterOpen("/work/ignored.mtz", 1), 1);
  EXPECT_STREQ(doc_->scene_path().Text(), "");
  EXPECT_EQ(RecentSceneCount(), before);
  EXPECT_EQ(shell_.applied, std::vector<int>{0});
  EXPECT_EQ(doc_->AfterOpen(nullptr, 1), 1);  // no path at all
  doc_->set_shell(nullptr);
}

TEST_F(AfterOpenTest, WithoutAShellOnlyTheBookkeepingHappens) {
  // Without a shell, AfterOpen still returns 1 and moves the path to the front.
  EXPECT_EQ(doc_->AfterOpen("/work/c.mtz", 0), 1);
  EXPECT_EQ(Recent().front(), "/work/c.mtz");
}

}  // namespace
}  // namespace molt
