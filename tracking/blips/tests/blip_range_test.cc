// Range blip finding (serial equal to parallel, skipped frames, stereo pairs), areal maps in
// each mode, block matching of a shifted texture and blip-to-object assignment.
#include "tracking/blips/blip_range.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "foundation/thread_pool.h"
#include "tracking/blips/areal_compare.h"
#include "tracking/blips/blip_objects.h"
#include "tracking/blips/tests/synthetic_shot.h"
#include "tracking/config_store.h"

namespace molt {
namespace {

// Twelve textured frames moving (2, -1) pixels per frame, with 24 dots, light and dark by turns.
// Object 0 uses tuning set 77 with "mest" 2 and "schx" 0.1; the destructor clears the tuning store
// so no value reaches later tests.
class BlipRangeTest : public SyntheticShotTest {
 protected:
  BlipRangeTest() {
    SyntheticSpec& s = Spec();
    s = SyntheticSpec{};
    s.frames = 12;
    s.texture = true;
    s.step_x = 2;
    s.step_y = -1;
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 6; ++i)
        s.dots.push_back({25.3 + 50 * i, 28.6 + 55 * j, (i + j) % 2 ? -14000.0 : 16000.0});
    OpenShot();
    Quiet([&] { SetStoreInt(*doc_, 77, OBJECT, 0, OBJ_COCO); });
    TuningStore().SetDouble(77, FourCC("mest"), 2);
    TuningStore().SetDouble(77, FourCC("schx"), 0.1);
  }
  ~BlipRangeTest() override { TuningStore().Clear(); }

  ArealMap MapAt(int shot, int attribute, int frame) {
    ArealMap m{};
    doc_->Get(kArealMapDatumType, &m, kArealMapLen, SHOT, shot, attribute, frame);
    return m;
  }

  // Every blip and map of the shot, as bytes.
  std::string Snapshot() {
    std::string out;
    for (int f = 0; f < Spec().frames; ++f) {
      for (const Blip& b : Blips(f)) out.append(reinterpret_cast<const char*>(&b), sizeof b);
      const ArealMap m = MapAt(0, SHOT_AREALMAP, f);
      out.append(reinterpret_cast<const char*>(&m), sizeof m);
    }
    return out;
  }
};

TEST_F(BlipRangeTest, ParallelRunEqualsSerialRun) {
  // With no pool installed the frames are found one after another; this run is the reference.
  Quiet([&] { EXPECT_TRUE(FindBlipsInRange(blips_, 0, 0, 11)); });  // no pool: serial
  const std::string serial = Snapshot();
  ThreadPool pool(4, 4);
  ThreadPool* previous = SetThreadPool(&pool);
  // Clears the serial run's blips, so the parallel run's snapshot has to be rebuilt from nothing.
  Quiet([&] { blips_.ResetBlips(0, -1); });
  BlipRunProgress progress;
  Quiet([&] { EXPECT_TRUE(FindBlipsInRange(blips_, 0, 0, 11, &progress)); });
  SetThreadPool(previous);
  EXPECT_EQ(Snapshot(), serial);
  for (int f = 0; f < 12; ++f) EXPECT_GE(blips_.BlipCount(0, f), 24) << f;  // dots and texture
  // The map of frame 5 comes from frame 4 and shows the texture's motion of (2, -1) pixels.
  const ArealMap m = MapAt(0, SHOT_AREALMAP, 5);
  // A 10 x 5 grid gives the 50 cells checked. In normalized units, 2 pixels over a 320-wide frame
  // spanning 2 units is 2 * 2 / 320 = 0.0125, and -1 pixel over 240 rows is -2 / 240.
  EXPECT_EQ(m.frame, 4);
  EXPECT_EQ(m.xg, 10);
  EXPECT_EQ(m.yg, 5);
  for (int c = 0; c < 50; ++c) {
    EXPECT_NEAR(m.disp[c][0], 2 * 2.0 / 320, 1e-6) << c;
    EXPECT_NEAR(m.disp[c][1], -1 * 2.0 / 240, 1e-6) << c;
  }
  // frame -1 marks a map that has no source frame.
  EXPECT_EQ(MapAt(0, SHOT_AREALMAP, 0).frame, -1);  // the first frame has no previous one
  EXPECT_TRUE(Checks().empty());
}

TEST_F(BlipRangeTest, SkippedFramesAndCancel) {
  Quiet([&] {
    const char zero = 0, one = 1;
    // A char list defaulting to 0 with entry 3 set to 1 marks frame 3 as skipped.
    doc_->NewList(DT_CHAR, &zero, 1, SHOT, 0, SHOT_SKIPFRAME);
    doc_->Set(DT_CHAR, &one, 1, SHOT, 0, SHOT_SKIPFRAME, 3);
    FindBlipsInRange(blips_, 0, 2, 5);
  });
  // The skipped frame gets an empty list; frame 4's map reaches back to frame 2, the last one
  // found before it; frame 6, outside 2..5, gets no list.
  EXPECT_TRUE(blips_.HasFrameList(0, 3));
  EXPECT_EQ(blips_.BlipCount(0, 3), 0);
  EXPECT_GE(blips_.BlipCount(0, 4), 24);
  EXPECT_EQ(MapAt(0, SHOT_AREALMAP, 4).frame, 2);  // across the skipped frame
  EXPECT_FALSE(blips_.HasFrameList(0, 6));

  // A range beyond the shot is cut to it: nothing is made past the last frame.
  Quiet([&] { EXPECT_TRUE(FindBlipsInRange(blips_, 0, 10, 2000000000)); });
  EXPECT_GE(blips_.BlipCount(0, 11), 24);
  // The end of 2000000000 is cut to the shot, so no more than 12 frame entries exist.
  EXPECT_LE(doc_->GetCount(kBlipNodeKind, 0), 12);
  // A range wholly before the shot still returns true and leaves the node's type DT_NOD.
  Quiet([&] { EXPECT_TRUE(FindBlipsInRange(blips_, 0, -5, -1)); });
  EXPECT_EQ(doc_->GetType(kBlipNodeKind, 0), DT_NOD);

  // With cancel set before the start, the frame lists for 7..9 are made but left empty, and the
  // call still returns true.
  BlipRunProgress cancelled;
  cancelled.cancel = 1;
  Quiet([&] { EXPECT_TRUE(FindBlipsInRange(blips_, 0, 7, 9, &cancelled)); });
  EXPECT_TRUE(blips_.HasFrameList(0, 8));  // made by the preparation, left empty
  EXPECT_EQ(blips_.BlipCount(0, 8), 0);
}

// A stand-in neural-net run that knows one model.
int g_neural_calls = 0;
int KnowsOneModel(BlipAxs&, int, const char* model, int, int) {
  ++g_neural_calls;
  return std::strcmp(model, "corners-v2") == 0 ? 1 : -1;
}

TEST_F(BlipRangeTest, KnownNeuralModelsRunInsteadOfTheClassicFinder) {
  SetNeuralBlipRun(&KnowsOneModel);
  Quiet([&] {
    SetStoreText(*doc_, "corners-v2", SHOT, 0, 128);
    EXPECT_TRUE(FindBlipsInRange(blips_, 0, 1, 2));
  });
  // One call for the two-frame range 1..2.
  EXPECT_EQ(g_neural_calls, 1);
  EXPECT_FALSE(blips_.HasFrameList(0, 1));  // the stand-in found nothing
  Quiet([&] {
    SetStoreText(*doc_, "unknown", SHOT, 0, 128);
    EXPECT_TRUE(FindBlipsInRange(blips_, 0, 1, 2));
  });
  EXPECT_EQ(g_neural_calls, 2);
  EXPECT_GE(blips_.BlipCount(0, 1), 24);  // the classic finder ran
  SetNeuralBlipRun(nullptr);
}

// The right eye is given an end of 11 and an aspect of 1.0, unlike the left. The run returns
// false, logs one message with kStereoMismatchText and makes no lists.
TEST_F(BlipRangeTest, StereoMismatchIsToldAndFindsNothing) {
  const int32_t camera = StereoCamera();
  const int32_t right = doc_->objects().ShotOf(camera);
  Quiet([&] {
    SetStoreInt(*doc_, 11, SHOT, right, SHOT_END);
    SetStoreDouble(*doc_, 1.0, SHOT, right, SHOT_ASPECT);
  });
  // Empties earlier log entries so that only this run's messages are counted.
  ui_.TakeLog();
  Quiet([&] { EXPECT_FALSE(FindBlipsInRange(blips_, 0, 0, 3)); });
  const auto asked = ui_.TakeLog();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, kStereoMismatchText);
  EXPECT_FALSE(blips_.HasFrameList(0, 1));
}

TEST_F(BlipRangeTest, ArealModesAndGridLimit) {
  // Mode 3 with a configurable grid and the window matcher.
  TuningStore().SetDouble(77, FourCC("mest"), 3);
  TuningStore().SetDouble(77, FourCC("schy"), 0.1);
  TuningStore().SetDouble(77, FourCC("refx"), 0.1);
  TuningStore().SetDouble(77, FourCC("refy"), 0.1);
  TuningStore().SetDouble(77, FourCC("xgrd"), 4);
  TuningStore().SetDouble(77, FourCC("ygrd"), 3);
  ArealState state;
  // With a null out the map goes into the document at frame 6. Its 4 x 3 = 12 cells show the
  // 2-pixel motion, 4 / 320, and cell 12 onward stays 0.
  Quiet([&] { EXPECT_TRUE(ArealCompare(*doc_, 0, 6, 0, 5, nullptr, &state)); });
  ArealMap m = MapAt(0, SHOT_AREALMAP, 6);
  EXPECT_EQ(m.xg, 4);
  EXPECT_EQ(m.yg, 3);
  for (int c = 0; c < 12; ++c) EXPECT_NEAR(m.disp[c][0], 4.0 / 320, 1e-6);
  EXPECT_EQ(m.disp[12][0], 0.0f);

  // 16 x 12 cells fill the record; 16 x 13 is refused before anything is written.
  TuningStore().SetDouble(77, FourCC("xgrd"), 16);
  TuningStore().SetDouble(77, FourCC("ygrd"), 12);
  ArealMap out{};
  ArealCompare(*doc_, 0, 6, 0, 5, &out, &state);
  // 16 x 12 = 192 cells is accepted; 16 x 13 = 208 is refused.
  EXPECT_EQ(out.xg * out.yg, 192);
  // Clear also drops "mest", so mode 3 and the grid are set again while the other values go back
  // to their defaults.
  TuningStore().Clear();
  TuningStore().SetDouble(77, FourCC("mest"), 3);
  TuningStore().SetDouble(77, FourCC("xgrd"), 16);
  TuningStore().SetDouble(77, FourCC("ygrd"), 13);
  out.frame = 123;
  // The refused call returns false, sets out.frame to -1 and records one failed check. A refused
  // call under Quiet leaves frame 7's stored map byte for byte as it was and the count at 1.
  EXPECT_FALSE(ArealCompare(*doc_, 0, 6, 0, 5, &out, &state));
  EXPECT_EQ(out.frame, -1);
  EXPECT_EQ(Checks().size(), 1u);
  const ArealMap before = MapAt(0, SHOT_AREALMAP, 7);
  Quiet([&] { EXPECT_FALSE(ArealCompare(*doc_, 0, 7, 0, 6, nullptr, &state)); });
  const ArealMap after = MapAt(0, SHOT_AREALMAP, 7);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);  // untouched
  EXPECT_EQ(Checks().size(), 1u);

  // Other modes make no map.
  TuningStore().SetDouble(88, FourCC("mest"), 1);
  Quiet([&] { SetStoreInt(*doc_, 88, OBJECT, 0, OBJ_COCO); });
  out.frame = 5;
  EXPECT_FALSE(ArealCompare(*doc_, 0, 6, 0, 5, &out, nullptr));
  EXPECT_EQ(out.frame, -1);
}

// A shown tracker moving from (0.9, 0.9) at frame 5 to (0.95, 0.8) at frame 6 puts its motion
// (0.05, -0.1) into all 50 cells instead of the texture's.
TEST_F(BlipRangeTest, ArealMapFollowsTheNearestTracker) {
  const int32_t t = MakeTracker();
  Quiet([&] {
    SetStoreInt(*doc_, 1, TRACKER, t, TRACKER_SHOWN);
    trk().SetHistAt(t, 5, 7, Point{0.9, 0.9}, 1, 1);
    trk().SetHistAt(t, 6, 7, Point{0.95, 0.8}, 1, 1);
  });
  ArealMap out{};
  ArealCompare(*doc_, 0, 6, 0, 5, &out, nullptr);
  for (int c = 0; c < 50; ++c) {
    EXPECT_NEAR(out.disp[c][0], 0.05, 1e-6);
    EXPECT_NEAR(out.disp[c][1], -0.1, 1e-6);
  }
}

// The right shot copies the left's footage name, end, frame count and aspect, and the camera uses
// set 77. Stereo searches come from the "ster" set. Starting from the right shot fills both eyes,
// and the left shot's cross maps at each frame show zero displacement because both eyes show the
// same frames.
TEST_F(BlipRangeTest, StereoPairGetsCrossMapsAndBothEyesBlips) {
  const int32_t camera = StereoCamera();
  const int32_t right = doc_->objects().ShotOf(camera);
  Quiet([&] {
    SetStoreText(*doc_, Text(SHOT, 0, SHOT_NAME).c_str(), SHOT, right, SHOT_NAME);
    SetStoreInt(*doc_, 11, SHOT, right, SHOT_END);
    SetStoreInt(*doc_, 12, SHOT, right, SHOT_FRAMECNT);
    SetStoreDouble(*doc_, GetStoreDouble(*doc_, SHOT, 0, SHOT_ASPECT), SHOT, right, SHOT_ASPECT);
    SetStoreInt(*doc_, 77, OBJECT, camera, OBJ_COCO);
  });
  doc_->shot_runtimes().Rebuild(*doc_);
  TuningStore().SetDouble(ConfigCode("ster"), ConfigCode("schx"), 0.1);
  TuningStore().SetDouble(ConfigCode("ster"), ConfigCode("schy"), 0.1);
  Quiet([&] { EXPECT_TRUE(FindBlipsInRange(blips_, right, 1, 3)); });  // either eye starts it
  for (int f = 1; f <= 3; ++f) {
    EXPECT_GE(blips_.BlipCount(0, f), 24);
    EXPECT_EQ(blips_.BlipCount(right, f), blips_.BlipCount(0, f));
    const ArealMap cross = MapAt(0, SHOT_CROSSMAP, f);
    EXPECT_EQ(cross.frame, f);  // from the left eye to the right at the same frame
    for (int c = 0; c < 50; ++c) EXPECT_EQ(cross.disp[c][0], 0.0f);  // the same footage
  }
}

// b is a shifted by (+5, -3) pixels, and pixels taken from outside a stay 0. Both matchers,
// sharing one state, must report 5 * 2 / 640 and -3 * 2 / 360 in normalized units to within 1e-12.
TEST(BlockMatchTest, ShiftedTextureIsFoundAtItsOffset) {
  RGB8Image a, b;
  for (RGB8Image* img : {&a, &b}) {
    img->width = 640;
    img->height = 360;
    img->stride = 640;
    img->pixels.assign(3 * size_t(640) * 360, 0);
  }
  std::mt19937 rng(2);
  for (uint8_t& v : a.pixels) v = static_cast<uint8_t>(rng());
  // b is a moved by (+5, -3) pixels.
  for (int y = 0; y < 360; ++y)
    for (int x = 0; x < 640; ++x) {
      const int sx = x - 5, sy = y + 3;
      if (sx < 0 || sy >= 360) continue;
      std::memcpy(b.Row(y) + 3 * x, a.Row(sy) + 3 * sx, 3);
    }
  BlockPyramids state;
  for (int mode = 2; mode <= 3; ++mode) {
    double d[2];
    const bool ok = mode == 2 ? PyramidBlockMatch(a, b, 16.0 / 9, 0.1, 0.1, 0.1, -0.2, d, &state)
                              : WindowBlockMatch(a, b, 0.1, 0.1, 0.1, 0.1, 0.1, -0.2, d, &state);
    ASSERT_TRUE(ok) << mode;
    EXPECT_NEAR(d[0], 5 * 2.0 / 640, 1e-12) << mode;
    EXPECT_NEAR(d[1], -3 * 2.0 / 360, 1e-12) << mode;
  }
}

// In a 1920-wide image the base patch is 128 x 144. A centre at x = -0.97 lies nearer the edge
// than half a patch, so the match fails and d[0] is set to 0. At the centre, matching the image
// with itself gives zero motion and four patch levels.
TEST(BlockMatchTest, EdgeCellsFailAndPatchSizes) {
  RGB8Image a;
  a.width = 1920;
  a.height = 1080;
  a.stride = 1920;
  a.pixels.assign(3 * size_t(1920) * 1080, 0);
  std::mt19937 rng(1);
  for (uint8_t& v : a.pixels) v = static_cast<uint8_t>(rng());
  double d[2] = {9, 9};
  // A 1920-wide image: four levels, a 128 x 144 patch; a centre nearer the edge than half a
  // patch fails.
  EXPECT_FALSE(PyramidBlockMatch(a, a, 16.0 / 9, 0.05, 0.05, -0.97, 0.0, d, nullptr));
  EXPECT_EQ(d[0], 0.0);
  BlockPyramids p;
  EXPECT_TRUE(PyramidBlockMatch(a, a, 16.0 / 9, 0.05, 0.05, 0.0, 0.0, d, &p));
  ASSERT_EQ(p.patch.size(), 4u);
  EXPECT_EQ(p.patch[0].width, 128);
  EXPECT_EQ(p.patch[0].height, 144);
  EXPECT_NEAR(d[0], 0.0, 1e-12);
  EXPECT_NEAR(d[1], 0.0, 1e-12);
}

// A 16 x 1 patch against a 20 x 3 window. When every position scores the same, the result is 2 and
// the first position (0, 0) is kept. When the 16 pixels from x = 2 in row 1 alone match, the
// result is 1 at (2, 1). A zero fourth argument gives 0.
TEST(BlockMatchTest, SadSearchPrefersTheFirstOfEqualsAndReportsBorders) {
  RgbPatch patch, window;
  patch.width = 16;
  patch.height = 1;
  patch.stride = 16;
  patch.pixels.assign(48, 10);
  window.width = 20;
  window.height = 3;
  window.stride = 32;
  window.pixels.assign(3 * 32 * 3, 10);
  int32_t x, y;
  EXPECT_EQ(SadSearch(patch, window, 0, 0, 4, 3, &x, &y), 2);  // all equal: the first
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  window.pixels.assign(window.pixels.size(), 200);
  for (int i = 0; i < 48; ++i) window.Row(1)[3 * 2 + i] = 10;
  EXPECT_EQ(SadSearch(patch, window, 0, 0, 4, 3, &x, &y), 1);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 1);
  EXPECT_EQ(SadSearch(patch, window, 0, 0, 0, 3, &x, &y), 0);
}

// A stand-in roto source: spline s is the square of half side 0.2 around (0.3 s, 0).
bool SquareOutline(SceneDocument& doc, int32_t s, int32_t, RotoOutline* out) {
  // Spline s is centred at 0.3 * s: spline 0 spans [-0.2, 0.2], spline 1 [0.1, 0.5] and spline 2
  // [0.4, 0.8]; inversion follows SPLINE_INVERT.
  const double cx = 0.3 * s;
  out->inverted = SafeStoreInt(doc, 0, SPLINE, s, SPLINE_INVERT) != 0;
  out->x_scale = out->y_scale = 1;
  out->points = {cx - 0.2, -0.2, cx + 0.2, -0.2, cx + 0.2, 0.2, cx - 0.2, 0.2};
  out->box[0] = cx - 0.2;
  out->box[1] = -0.2;
  out->box[2] = cx + 0.2;
  out->box[3] = 0.2;
  return true;
}

TEST_F(BlipRangeTest, SplinesDecideTopmostFirst) {
  SetRotoOutlineSource(&SquareOutline);
  Quiet([&] {
    for (int s = 0; s < 3; ++s) {
      doc_->NewNodeTab(SPLINE, s);
      SetStoreInt(*doc_, s, SHOT, 0, SHOT_SPLINES, s);
    }
    SetStoreInt(*doc_, 3, SPLINE, 0, SPLINE_OBJ);
    SetStoreInt(*doc_, 5, SPLINE, 1, SPLINE_OBJ);  // overlaps spline 0 around x 0.15
    SetStoreInt(*doc_, -2, SPLINE, 2, SPLINE_OBJ); // garbage over spline 1 around x 0.45
    const float us[] = {0.0f, 0.16f, 0.5f, 0.9f};
    for (int k = 0; k < 4; ++k) {
      Blip b = DefaultBlip();
      b.type = 1;
      // Divided by the aspect 4/3, so u * aspect lands exactly on us[k].
      b.u = us[k] / float(4.0 / 3);  // tested at u * aspect
      blips_.SetBlip(0, 1, k, b);
    }
    AssignBlipsToObjects(blips_, 0, 1, 1);
  });
  EXPECT_EQ(blips_.GetBlip(0, 1, 0).obj, 3);
  EXPECT_EQ(blips_.GetBlip(0, 1, 1).obj, 5);   // the later spline wins
  EXPECT_EQ(blips_.GetBlip(0, 1, 2).obj, -1);  // garbage above: no alpha, so none
  EXPECT_EQ(blips_.GetBlip(0, 1, 3).obj, -1);
  // An inverted spline covers everything outside its outline; an ignored one nothing.
  Quiet([&] {
    // Once spline 0 is inverted, u = 0, inside its outline, is no longer covered and gets -1,
    // while 0.9, outside every outline, gets object 3.
    SetStoreInt(*doc_, 1, SPLINE, 0, SPLINE_INVERT);
    SetStoreInt(*doc_, 1, SPLINE, 1, SPLINE_IGNORE);
    AssignBlipsToObjects(blips_, 0, 1, 1);
  });
  EXPECT_EQ(blips_.GetBlip(0, 1, 0).obj, -1);
  EXPECT_EQ(blips_.GetBlip(0, 1, 3).obj, 3);
  SetRotoOutlineSource(nullptr);
}

}  // namespace
}  // namespace molt
