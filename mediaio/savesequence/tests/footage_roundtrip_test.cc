// A shot set up on a numbered sequence of real image files, graded with a colour curve, cached
// on disk and written out again as a sequence: the whole road through the frame supply.
#include <gtest/gtest.h>

#include <string>

#include "imaging/readers/disk_cache_seam.h"
#include "imaging/requests/tests/shot_row_fixture.h"
#include "imaging/setup/read_footage.h"
#include "imaging/shot_runtime.h"
#include "imaging/test_support/temp_folder.h"
#include "mediaio/baff/disk_cache.h"
#include "mediaio/factory/media_factories.h"
#include "mediaio/luts/color_lut_cache.h"
#include "imaging/requests/request_tables.h"
#include "mediaio/factory/writer_factory.h"
#include "mediaio/savesequence/save_sequence.h"
#include "mediaio/test_support/test_images.h"
#include "preprocess/prep_process_frame.h"
#include "scene/pref_builder.h"
#include "scene/store_values.h"

namespace molt {
namespace {

class FootageRoundTripTest : public ShotRowTest {
 protected:
  FootageRoundTripTest() : scope_(&ui_) {
    InstallMediaFactories();
    InstallFramePreprocessor();
    BuildPreferenceDefaults();
    SetPrefText(9, "");         // no disk cache until a test names a folder
    SetPrefDouble(192, 0.0);    // cache shots of any size
    Put(DT_LONGID, int64_t{7}, kShotUidAttr);
  }
  ~FootageRoundTripTest() override {
    runtimes_.Clear();
    SetDiskCacheServices(nullptr);
  }
  // A numbered sequence of `frames` 8-bit images of w x h.
  std::string Sequence(const char* stem, int32_t frames, int32_t w, int32_t h) {
    for (int32_t n = 1; n <= frames; ++n) {
      char name[64];
      std::snprintf(name, sizeof name, "%s.%04d.png", stem, n);
      BufferHold image = PatternImage(w, h, 0, false);
      EXPECT_TRUE(SaveImageFile(folder_.File(name).c_str(), image.get(), nullptr, 1.0));
    }
    return folder_.File(std::string(stem) + ".0001.png");
  }
  int32_t Int(int32_t attr) { return SafeStoreInt(store_, -99, SHOT, 0, attr); }

  HeadlessUi ui_;
  ScopedUi scope_;
  TempFolder folder_;
  ShotRuntimeTable runtimes_;
};

TEST_F(FootageRoundTripTest, ReadFootageOfASequenceAndOfASingleImage) {
  StringBuf name(Sequence("img", 5, 48, 24).c_str());  // 2:1
  ui_.ScriptId(kIdYes);                                 // "Is this a 360VR shot?"
  ASSERT_EQ(SetShotImageFile(store_, runtimes_, 0, &name, true), 1);
  EXPECT_EQ(Int(SHOT_START), 0);
  EXPECT_EQ(Int(SHOT_END), 4);
  EXPECT_EQ(Int(SHOT_FRAMECNT), 5);
  EXPECT_EQ(Int(kShotVrModeAttr), 1);
  EXPECT_EQ(PrefInt(344), 1);
  auto log = ui_.TakeLog();
  int questions = 0;
  for (const auto& asked : log) questions += asked.kind == "message";
  EXPECT_EQ(questions, 1);
  // A single image: one frame; the 2:1 answer is remembered, nothing is asked.
  BufferHold still = PatternImage(64, 32, 0, false);
  std::string one = folder_.File("still.png");
  ASSERT_TRUE(SaveImageFile(one.c_str(), still.get(), nullptr, 1.0));
  ShotSetupState st(store_, runtimes_, 0);
  st.name = StringBuf(one.c_str());
  store_.SuppressUndo();
  ASSERT_TRUE(ReadFootage(st, true));
  store_.EndUndoSuppress();
  EXPECT_EQ(st.frameCount, 1);
  EXPECT_EQ(st.sourceWidth, 64);
  EXPECT_EQ(st.workHeight, 32);
  EXPECT_EQ(st.depth, 0);
  EXPECT_EQ(Int(SHOT_END), 0);
  for (const auto& asked : ui_.TakeLog()) EXPECT_NE(asked.kind, "message") << asked.text;
}

TEST_F(FootageRoundTripTest, OpenChoiceTellsScenesFromFootage) {
  StringBuf name;
  EXPECT_EQ(ChooseSceneOrImageFile(&name), 0);  // cancelled
  ui_.Script({kIdOk, "/scenes/shot.MTZ"});
  EXPECT_EQ(ChooseSceneOrImageFile(&name), 2);
  ui_.Script({kIdOk, "/scenes/old.wdl"});
  EXPECT_EQ(ChooseSceneOrImageFile(&name), 3);
  ui_.Script({kIdOk, Sequence("img", 2, 8, 8)});
  EXPECT_EQ(ChooseSceneOrImageFile(&name), 1);
  EXPECT_EQ(std::string(name.Text()).rfind(folder_.File("img.0001."), 0), 0u);  // the image list may stand in
}

TEST_F(FootageRoundTripTest, EditShotChangesImagesAndFollowsTheLength) {
  StringBuf name(Sequence("img", 5, 48, 24).c_str());
  SetPrefInt(344, 0);
  ASSERT_EQ(SetShotImageFile(store_, runtimes_, 0, &name, true), 1);
  // Accepted as it is: the untouched default output size follows the shot.
  ASSERT_TRUE(EditShot(store_, runtimes_, 0, false, false));
  EXPECT_EQ(Int(SHOT_GYRO_OUTHRES), 48);
  EXPECT_EQ(Int(SHOT_GYRO_OUTVRES), 24);
  // New images, three frames longer: the length question, then the shot runs over them.
  std::string longer = Sequence("long", 8, 48, 24);
  ui_.TakeLog();
  ui_.Script({kIdOk, longer});
  ui_.ScriptId(kIdOk);
  ASSERT_TRUE(EditShot(store_, runtimes_, 0, true, false));
  EXPECT_EQ(Int(SHOT_FRAMECNT), 8);
  EXPECT_EQ(Int(SHOT_END), 4);  // inside the new footage: kept
  std::vector<std::string> asked;
  for (const auto& a : ui_.TakeLog())
    if (a.kind == "message") asked.push_back(a.text);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].rfind("Shot length changing from 5f to 8f.", 0), 0u) << asked[0];
  // Cancelling the file choice changes nothing.
  EXPECT_FALSE(EditShot(store_, runtimes_, 0, true, false));
}

TEST_F(FootageRoundTripTest, GradedCachedAndWrittenOutAgain) {
  StringBuf name(Sequence("plate", 4, 40, 30).c_str());
  ASSERT_EQ(SetShotImageFile(store_, runtimes_, 0, &name, true), 1);
  // Grade: red at half.
  SetInt(kShotCurveEnableAttr, 1 << 1);
  SetCurve(1, {{0, 0}, {1, 0.5}}, {0, 0});
  // Cache on disk.
  TempFolder cache;
  SetPrefText(9, cache.path().c_str());
  InstallDiskCacheServices();
  runtimes_.ReopenShot(0);
  ASSERT_TRUE(runtimes_.At(0)->reader());
  EXPECT_EQ(runtimes_.At(0)->reader()->TypeCode(), 'b');
  // Written out again.
  SaveSeqSettings s;
  LoadSaveSeqSettings(store_, runtimes_, 0, &s);
  s.spec.path = StringBuf(folder_.File("graded.0001.png").c_str());
  SaveSeqProgress progress;
  SaveSeqResult r = SaveSequenceRun(store_, runtimes_, s, progress);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.written, 4);
  for (int n = 1; n <= 4; ++n) {
    char file[64];
    std::snprintf(file, sizeof file, "graded.%04d.png", n);
    BufferHold out(ReadImageFileByType(folder_.File(file).c_str(), {0, 0, 0}));
    ASSERT_TRUE(out.get()) << file;
    uint8_t px[3];
    out->GetRowRGB24(7, 5, 1, px);
    EXPECT_NEAR(px[2], Pattern8(7, 5, 0) / 2.0, 1.0) << file;  // red halved
    EXPECT_EQ(px[1], Pattern8(7, 5, 1));                      // green as it was
  }
  // The disk cache holds the frames that were read.
  StringBuf status;
  EXPECT_TRUE(runtimes_.DiskCacheStatus(0, &status));
  EXPECT_NE(std::string(status.Text()).find("100.0% loaded"), std::string::npos) << status.Text();
}

TEST_F(FootageRoundTripTest, GradedWithAColourMapFile) {
  StringBuf name(Sequence("lut", 2, 16, 8).c_str());
  ASSERT_EQ(SetShotImageFile(store_, runtimes_, 0, &name, true), 1);
  const std::string cube = folder_.Write("invert_red.cube", "LUT_1D_SIZE 2\n1 0 0\n0 1 1\n");
  SetText(SHOT_PRECOLORNAME, cube.c_str());
  InstallColorLutServices();
  runtimes_.ReopenShot(0);
  SaveSeqSettings s;
  LoadSaveSeqSettings(store_, runtimes_, 0, &s);
  s.spec.path = StringBuf(folder_.File("mapped.0001.png").c_str());
  SaveSeqProgress progress;
  ASSERT_TRUE(SaveSequenceRun(store_, runtimes_, s, progress).ok);
  BufferHold out(ReadImageFileByType(folder_.File("mapped.0002.png").c_str(), {0, 0, 0}));
  ASSERT_TRUE(out.get());
  uint8_t px[3];
  out->GetRowRGB24(3, 2, 1, px);
  EXPECT_NEAR(px[2], 255 - Pattern8(3, 2, 0), 1);  // red inverted
  EXPECT_EQ(px[0], Pattern8(3, 2, 2));             // blue as it was
  runtimes_.Clear();
  ColorLutCache::Instance().Clear();
  SetColorTableServices(nullptr);
}

}  // namespace
}  // namespace molt
