// Set-up operations on a scene document: the right eye of a stereo pair, separate alpha.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/ui_services.h"
#include "imaging/readers/reader_cache.h"
#include "imaging/setup/separate_alpha.h"
#include "imaging/setup/stereo_shot.h"
#include "imaging/test_support/counting_reader.h"
#include "imaging/test_support/temp_folder.h"
#include "scene/document/scene_document.h"
#include "scene/item_attr_numbers.h"
#include "scene/object_attr_numbers.h"
#include "scene/pref_builder.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_text.h"
#include "scene/store_values.h"

namespace molt {
namespace {

// Frame count of every test reader; a test may change it and sets it back to 6.
int32_t g_frames = 6;

// Installed as the reader factory: only names ending in ".tst" open, each as a counting reader of
// g_frames frames.
Reader* OpenTest(StringBuf& name) {
  const size_t n = std::strlen(name.Text());
  if (n < 4 || std::strcmp(name.Text() + n - 4, ".tst") != 0) return nullptr;
  CountingReaderSpec spec;
  spec.frames = g_frames;
  return new CountingReader(spec);
}

class DocumentSetupTest : public ::testing::Test {
 protected:
  // ui_ is declared before scope_, so it exists when scope_ takes its address. Undo is suppressed
  // because AddStereoShot writes without an undo unit of its own; shot 0 gets 5 frames ending at
  // 4.
  DocumentSetupTest() : scope_(&ui_) {
    BuildPreferenceDefaults();
    previous_ = SetReaderFactory(&OpenTest);
    doc_ = std::make_unique<SceneDocument>(1);
    doc_->NewScene();
    doc_->SuppressUndo();
    SetStoreInt(*doc_, 5, SHOT, 0, SHOT_FRAMECNT);
    SetStoreInt(*doc_, 4, SHOT, 0, SHOT_END);
  }
  // Undo suppression ends before the document is destroyed, and idle readers are flushed before
  // the previous factory is restored.
  ~DocumentSetupTest() override {
    doc_->EndUndoSuppress();
    doc_.reset();
    FlushIdleReaders();
    SetReaderFactory(previous_);
  }
  std::string Text(int32_t table, int32_t row, int32_t attr) {
    StringBuf t;
    GetStoreText(*doc_, &t, table, row, attr);
    return t.Text();
  }

  HeadlessUi ui_;
  ScopedUi scope_;
  TempFolder folder_;
  ReaderFactory previous_;
  std::unique_ptr<SceneDocument> doc_;
};

TEST_F(DocumentSetupTest, RightEyeCopiesTheLeftShotOnItsOwnFootage) {
  StringBuf name(folder_.Write("right.0001.tst", "x").c_str());
  int32_t right = -1;
  ASSERT_EQ(AddStereoShot(*doc_, 0, &right, &name), 1);
  ASSERT_EQ(right, 1);
  EXPECT_EQ(SafeStoreInt(*doc_, 0, SHOT, 0, SHOT_STEREO), 1);
  EXPECT_EQ(SafeStoreInt(*doc_, 0, SHOT, 1, SHOT_STEREO), 2);
  // The right shot keeps its own 6 frames, while the end stays min(4, 6 - 1) = 4.
  EXPECT_EQ(SafeStoreInt(*doc_, 0, SHOT, 1, SHOT_FRAMECNT), 6);
  EXPECT_EQ(SafeStoreInt(*doc_, 0, SHOT, 1, SHOT_END), 4);
  EXPECT_EQ(Text(SHOT, 1, SHOT_NAME), name.Text());
  EXPECT_NE(SafeStoreId(*doc_, 0, SHOT, 0, kShotUidAttr), SafeStoreId(*doc_, 0, SHOT, 1, kShotUidAttr));
  EXPECT_EQ(Text(OBJECT, 0, OBJ_NAME), "LeftCam01");
  EXPECT_EQ(Text(OBJECT, 1, OBJ_NAME), "RightCam01");
  for (const auto& asked : ui_.TakeLog()) EXPECT_NE(asked.kind, "message") << asked.text;  // one frame apart
}

TEST_F(DocumentSetupTest, CountsTwoApartAskAndUnmarkedLeftIsRefused) {
  g_frames = 8;
  StringBuf name(folder_.Write("long.0001.tst", "x").c_str());
  int32_t right = -1;
  // Cancel answers the frame-count question, since 5 and 8 are three apart.
  ui_.ScriptId(kIdCancel);
  EXPECT_EQ(AddStereoShot(*doc_, 0, &right, &name), -1);
  auto log = ui_.TakeLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().text, "Stereo frame counts are L:5, R:8. Will use 5.");
  g_frames = 6;
  // With the left shot unmarked and an empty name, the call is refused before any chooser is
  // shown.
  SetStoreInt(*doc_, 0, SHOT, 0, SHOT_STEREO);
  StringBuf none;
  EXPECT_EQ(AddStereoShot(*doc_, 0, &right, &none), -1);
  EXPECT_EQ(right, -1);
}

TEST_F(DocumentSetupTest, SeparateAlphaWithTheBinaryMatteSetUpAndItsRemoval) {
  // The scripted chooser returns OK with a matte file, and Yes answers the question that follows.
  ui_.Script({kIdOk, "/footage/matte.0001.png"});
  ui_.ScriptId(kIdYes);
  ASSERT_TRUE(ChooseSeparateAlpha(*doc_, doc_->shot_runtimes(), 0));
  EXPECT_EQ(Text(SHOT, 0, kShotAlphaNameAttr), "/footage/matte.0001.png");
  EXPECT_EQ(SafeStoreInt(*doc_, 0, SHOT, 0, SHOT_KEEPALPHA), 1);
  EXPECT_EQ(SafeStoreInt(*doc_, 0, SHOT, 0, SHOT_ALFLEV), 2);
  EXPECT_EQ(SafeStoreDouble(*doc_, 0, OBJECT, 0, OBJ_ALFVAL), 1.0);
  EXPECT_EQ(SafeStoreInt(*doc_, 0, SPLINE, 0, SPLINE_IGNORE), 1);
  // The chooser cancelled: asked to remove it; No keeps it, Yes removes it.
  ui_.ScriptId(kIdCancel);
  ui_.ScriptId(kIdNo);
  EXPECT_FALSE(ChooseSeparateAlpha(*doc_, doc_->shot_runtimes(), 0));
  ui_.ScriptId(kIdCancel);
  ui_.ScriptId(kIdYes);
  EXPECT_TRUE(ChooseSeparateAlpha(*doc_, doc_->shot_runtimes(), 0));
  EXPECT_EQ(Text(SHOT, 0, kShotAlphaNameAttr), "");
  EXPECT_EQ(SafeStoreInt(*doc_, 0, SHOT, 0, SHOT_KEEPALPHA), 0);
}

}  // namespace
}  // namespace molt
