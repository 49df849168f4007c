/*
 * Tests how the coarse motion model between two frames is formed. It can come from trackers with
 * records on both frames (one tracker gives a translation, two give a linear model), from matched
 * constellations of big blips, or be the identity when there are no trackers and "enac" is 0. The
 * fixture puts its tuning values on the camera's tuning set. Further tests check that prediction
 * mode 1 stores the model and links through it alike in serial and pooled runs, and that
 * ApplyTrackerConfigOverrides copies only what a set defines.
 */
#include "tracking/linking/coarse_link.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tracking/linking/linkage.h"
#include "tracking/tracker_config.h"
#include "tracking/linking/tests/blip_scene.h"

namespace molt {
namespace {

class CoarseLinkTest : public BlipSceneTest {
 protected:
  CoarseLinkTest() {
    const int32_t set = CameraSet();
    TuningStore().SetDouble(set, FourCC("m1st"), 3);
    TuningStore().SetDouble(set, FourCC("n1st"), 12);
    TuningStore().SetDouble(set, FourCC("n2nd"), 12);
    TuningStore().SetDouble(set, FourCC("mmat"), 4);
    TuningStore().SetDouble(set, FourCC("mxad"), 5);
    TuningStore().SetDouble(set, FourCC("adjd"), 0.4);
    TuningStore().SetDouble(set, FourCC("cdis"), 1.0);
    TuningStore().SetDouble(set, FourCC("mpan"), 0.2);
    TuningStore().SetDouble(set, FourCC("rctr"), 0.95);
    TuningStore().SetDouble(set, FourCC("enac"), 1);
    Quiet([&] { SetStoreInt(*doc_, 9, SHOT, 0, SHOT_BLIPAR, 0); });  // big blips of 9 pixels
  }

  // A constellation of big blips with distinct amplitudes, shifted by (du, dv).
  std::vector<Blip> Stars(float du, float dv) {
    std::vector<Blip> out;
    for (int i = 0; i < 20; ++i) {
      // (7i mod 20) runs through 0..19 once each, since 7 and 20 share no factor, so every star
      // has its own v; the sine term keeps the u values off a straight line.
      const float u = -0.8f + 0.083f * i + 0.05f * static_cast<float>(std::sin(i * 1.7));
      const float v = -0.6f + 0.06f * static_cast<float>((i * 7) % 20);
      // Amplitudes fall from 60000 to 41000 in steps of 1000, all distinct, so the stars have a
      // strict amplitude order.
      out.push_back(MakeBlip(u + du, v + dv, 1, 0, static_cast<uint16_t>(60000 - 1000 * i), 9));
    }
    return out;
  }

  // A tracker with valid records (flags 7) at the two frames.
  void TrackerAt(int f0, Point p0, int f1, Point p1) {
    const int32_t t = MakeTracker();
    Quiet([&] {
      trk().SetEnableKey(t, 0, 1);
      trk().SetHistAt(t, f0, 7, p0, 1, 1);
      trk().SetHistAt(t, f1, 7, p1, 1, 1);
    });
  }
};

TEST_F(CoarseLinkTest, OneTrackerMovingAtAKnownSpeedGivesATranslation) {
  // The expected constants are the tracker's step: 0.13 − 0.1 = 0.03 and 0.18 − 0.2 = −0.02.
  TrackerAt(4, Point{0.1, 0.2}, 5, Point{0.13, 0.18});
  const MotionModel2D m = CoarseLinkModel(*doc_, 0, 0, 4, 5);
  EXPECT_EQ(m.kind, MotionModel2D::kTranslation);
  EXPECT_NEAR(m.ax0, 0.03, 1e-6);
  EXPECT_NEAR(m.ay0, -0.02, 1e-6);
}

TEST_F(CoarseLinkTest, TwoTrackersGiveTheRotationAboutTheCentroidOfTheLast) {
  const double a = 0.1;  // radians
  auto rot = [&](Point p) {
    return Point{std::cos(a) * p.x - std::sin(a) * p.y + 0.05, std::sin(a) * p.x + std::cos(a) * p.y};
  };
  // p0 and p1 are symmetric about the origin, so their centroid is (0, 0); rot turns by 0.1 about
  // it and shifts 0.05 in x, and the check at (0.3, 0.4), away from both trackers, needs the whole
  // map reproduced.
  const Point p0{0.2, 0.1}, p1{-0.2, -0.1};
  TrackerAt(4, p0, 5, rot(p0));
  TrackerAt(4, p1, 5, rot(p1));
  const MotionModel2D m = CoarseLinkModel(*doc_, 0, 0, 4, 5);
  EXPECT_EQ(m.kind, MotionModel2D::kLinear);
  float x, y;
  m.Apply(0.3f, 0.4f, &x, &y);
  const Point want = rot(Point{0.3, 0.4});
  EXPECT_NEAR(x, want.x, 1e-6);
  EXPECT_NEAR(y, want.y, 1e-6);
}

TEST_F(CoarseLinkTest, WithoutTrackersAndSwitchedOffTheModelIsTheIdentity) {
  // The frames still get shifted stars, so the identity must come from "enac" being 0, not from a
  // lack of blips.
  TuningStore().SetDouble(CameraSet(), FourCC("enac"), 0);
  PutBlips(0, 4, Stars(0, 0));
  PutBlips(0, 5, Stars(0.03f, 0.01f));
  const MotionModel2D m = CoarseLinkModel(*doc_, 0, 0, 4, 5);
  EXPECT_EQ(m.kind, MotionModel2D::kIdentity);
}

TEST_F(CoarseLinkTest, BlipConstellationsGiveTheirShift) {
  PutBlips(0, 4, Stars(0, 0));
  PutBlips(0, 5, Stars(0.03f, -0.02f));
  CoarseLink link(*doc_, 0, 0, 4, 5);
  const MotionModel2D m = link.Run();
  ASSERT_EQ(m.kind, MotionModel2D::kTranslation);
  EXPECT_NEAR(m.ax0, 0.03, 1e-6);
  EXPECT_NEAR(m.ay0, -0.02, 1e-6);
  // The leading candidate must be backed by at least half of the 20 stars, and no more than four
  // candidates may remain.
  EXPECT_GE(link.candidates()[0].support, 10);
  EXPECT_LE(static_cast<int>(link.candidates().size()), 4);
}

TEST_F(CoarseLinkTest, TiersGrowOverEqualAmplitudesAndOnlyTheLeadingSizeCounts) {
  TuningStore().SetDouble(CameraSet(), FourCC("n1st"), 2);
  TuningStore().SetDouble(CameraSet(), FourCC("n2nd"), 1);
  std::vector<Blip> blips;
  const uint16_t amps[] = {9, 8, 7, 7, 7, 5};
  // Six size-9 blips 0.2 apart on v = 0, with amplitudes descending and three 7s at indices 2 to
  // 4; both frames get the same list.
  for (int i = 0; i < 6; ++i) blips.push_back(MakeBlip(-0.5f + 0.2f * i, 0, 1, 0, amps[i], 9));
  blips.push_back(MakeBlip(0.5f, 0.5f, 1, 0, 60000, 5));  // the small pass: not a feature
  PutBlips(0, 4, blips);
  PutBlips(0, 5, blips);
  CoarseLink link(*doc_, 0, 0, 4, 5);
  link.Run();
  EXPECT_EQ(link.current_set().t1, 4);  // items 2 and 3 equal, then 3 and 4
  EXPECT_EQ(link.current_set().t2, 5);
  EXPECT_EQ(link.current_set().items.size(), 6u);

  // A first blip whose size differs from the second's: a walk of one blip.
  blips[1].size = 5;
  PutBlips(0, 6, blips);
  PutBlips(0, 7, blips);
  CoarseLink one(*doc_, 0, 0, 6, 7);
  one.Run();
  EXPECT_EQ(one.current_set().items.size(), 1u);
}

TEST_F(CoarseLinkTest, ModeOnePredictsWithTheModelAndStoresIt) {
  SetMode(1);
  // A shift of twice the matching radius: only the prediction brings the blips together.
  const float du = 0.06f;
  PutBlips(0, 4, Stars(0, 0));
  PutBlips(0, 5, Stars(du, 0));
  Quiet([&] { LinkRange(*doc_, 0, 0, 4, 5); });
  // The model of the pair 4 → 5 is read from frame 5 of object 0's OBJ_MOTEST.
  const MotionModel2D stored = GetStoreValue<MotionModel2D>(*doc_, DT_COARSECOEF, OBJECT, 0, OBJ_MOTEST, 5);
  EXPECT_EQ(stored.kind, MotionModel2D::kTranslation);
  EXPECT_NEAR(stored.ax0, du, 1e-6);
  const auto a = BlipsOf(0, 4);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(a[i].following, i);
  EXPECT_NEAR(GetStorePoint(*doc_, SHOT, 0, SHOT_AVGVEL, 5).x, du, 1e-6);
}

TEST_F(CoarseLinkTest, ModeOneLinksAlikeSeriallyAndInParallel) {
  SetMode(1);
  // Frames 0..11: blip constellations moving 0.05 a frame; a tracker valid on frames 6..11
  // gives those pairs their model instead.
  const int32_t t = MakeTracker();
  Quiet([&] {
    trk().SetEnableKey(t, 0, 1);
    for (int f = 6; f <= 11; ++f) trk().SetHistAt(t, f, 7, Point{0.05 * f - 0.5, 0.1}, 1, 1);
  });
  std::vector<std::vector<Blip>> runs[2];
  // Each run rebuilds all twelve lists, since the first run writes its links into them; run 0 is
  // serial and run 1 uses eight workers.
  for (int run = 0; run < 2; ++run) {
    for (int f = 0; f <= 11; ++f) PutBlips(0, f, Stars(0.05f * f - 0.3f, 0));
    UsePool(run == 0 ? 0 : 8);
    Quiet([&] { LinkRange(*doc_, 0, 0, 0, 11); });
    for (int f = 0; f <= 11; ++f) runs[run].push_back(BlipsOf(0, f));
  }
  for (int f = 0; f <= 11; ++f) EXPECT_TRUE(SameBlips(runs[0][f], runs[1][f])) << f;
  int linked = 0;
  // Frame 5's links lead into frame 6, the first frame with a tracker record; at least 15 of its
  // 20 blips must be linked.
  for (const Blip& b : runs[1][5]) linked += b.following >= 0;
  EXPECT_GE(linked, 15);
  // Frame 8 holds the model of the pair 7 → 8, both inside the tracker's frames: 0.05 × 8 − 0.05 ×
  // 7 = 0.05.
  const MotionModel2D m = GetStoreValue<MotionModel2D>(*doc_, DT_COARSECOEF, OBJECT, 0, OBJ_MOTEST, 8);
  EXPECT_EQ(m.kind, MotionModel2D::kTranslation);  // from the tracker
  EXPECT_NEAR(m.ax0, 0.05, 1e-6);
}

TEST_F(CoarseLinkTest, TheTuningSetOverridesOnlyWhatItDefines) {
  const int32_t set = 4242;
  TuningStore().SetDouble(set, FourCC("mtkl"), 21);
  TuningStore().SetDouble(set, FourCC("mcov"), 6.6);  // read as an integer
  TuningStore().SetDouble(set, FourCC("bmat"), 0.125);
  TuningStore().SetDouble(set, FourCC("sbsz"), 9);
  Quiet([&] {
    SetStoreInt(*doc_, set, OBJECT, 0, OBJ_COCO);
    // These values are preset before the overrides; 333 and 0.5 must survive because the set
    // defines neither.
    SetStoreInt(*doc_, 333, OBJECT, 0, OBJ_LINKPAR, OBJ_LINKPAR_MAXTRKCNT);
    SetStoreDouble(*doc_, 0.5, SHOT, 0, SHOT_BLIPAR, 7);
    ApplyTrackerConfigOverrides(*doc_, 0);
  });
  EXPECT_EQ(GetStoreInt(*doc_, OBJECT, 0, OBJ_LINKPAR, OBJ_LINKPAR_MINTRKLEN), 21);
  // 6.6 comes out as 7, so the integer read rounds to nearest rather than truncating.
  EXPECT_EQ(GetStoreInt(*doc_, OBJECT, 0, OBJ_LINKPAR, OBJ_LINKPAR_MINTRKPERFRM), 7);
  EXPECT_EQ(GetStoreInt(*doc_, OBJECT, 0, OBJ_LINKPAR, OBJ_LINKPAR_MAXTRKCNT), 333);  // undefined
  // 0.125 is exact in binary, so an exact double comparison holds.
  EXPECT_EQ(GetStoreDouble(*doc_, SHOT, 0, SHOT_BLIPAR, 4), 0.125);
  EXPECT_EQ(GetStoreInt(*doc_, SHOT, 0, SHOT_BLIPAR, 1), 9);
  EXPECT_EQ(GetStoreDouble(*doc_, SHOT, 0, SHOT_BLIPAR, 7), 0.5);  // undefined
  EXPECT_TRUE(Checks().empty());
}

}  // namespace
}  // namespace molt
