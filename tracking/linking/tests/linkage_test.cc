#include "tracking/linking/linkage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tracking/blips/areal_map.h"
#include "tracking/linking/tests/blip_scene.h"

namespace molt {
namespace {

class LinkageTest : public BlipSceneTest {
 protected:
  // n isolated blips on a jittered lattice, spaced far beyond the matching radius.
  std::vector<Blip> Lattice(int n, float du, float dv) {
    std::vector<Blip> out;
    for (int i = 0; i < n; ++i) {
      const float u = -0.9f + 0.15f * (i % 12) + 0.01f * ((i * 7) % 5);
      const float v = -0.8f + 0.2f * (i / 12) + 0.01f * ((i * 3) % 4);
      out.push_back(MakeBlip(u + du, v + dv, static_cast<int16_t>(i % 2)));
    }
    return out;
  }
  Point AvgVel(int frame) { return GetStorePoint(*doc_, SHOT, 0, SHOT_AVGVEL, frame); }
};

TEST_F(LinkageTest, IsolatedBlipsShiftedByAKnownOffsetAreAllLinkedBothWays) {
  const float du = 0.004f, dv = -0.003f;
  PutBlips(0, 10, Lattice(40, 0, 0));
  PutBlips(0, 11, Lattice(40, du, dv));
  Quiet([&] { LinkRange(*doc_, 0, 0, 10, 11); });
  const auto a = BlipsOf(0, 10), b = BlipsOf(0, 11);
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(a[i].following, i);
    EXPECT_EQ(b[i].previous, i);
    EXPECT_EQ(a[i].previous, -1);  // frame 10 has no earlier blips: its own links are its own
  }
  // The mean of float differences: exact to float rounding.
  EXPECT_NEAR(AvgVel(11).x, du, 1e-6);
  EXPECT_NEAR(AvgVel(11).y, dv, 1e-6);
  EXPECT_EQ(AvgVel(10).x, 0);  // nothing earlier to link to
}

TEST_F(LinkageTest, RelinkingGivesTheSameLinksAndUndoableReplacementsAreUndone) {
  PutBlips(0, 20, Lattice(30, 0, 0));
  PutBlips(0, 21, Lattice(30, 0.002f, 0.001f));
  PutBlips(0, 22, Lattice(30, 0.004f, 0.002f));
  Quiet([&] { LinkRange(*doc_, 0, 0, 20, 22); });
  const auto once = BlipsOf(0, 21);
  doc_->UndoBegin();
  LinkRange(*doc_, 0, 0, 20, 22);  // with undo records: whole lists replaced
  doc_->UndoAccept("Relink");
  EXPECT_TRUE(SameBlips(BlipsOf(0, 21), once));
  doc_->Undo(0);
  EXPECT_TRUE(SameBlips(BlipsOf(0, 21), once));
  EXPECT_TRUE(Checks().empty());
}

TEST_F(LinkageTest, AmbiguousCandidatesStayUnlinkedAndAClearMarginLinks) {
  // Two later blips within the radius of the earlier one: their distances differ by less
  // than the margin in the first case, by more in the second.
  struct Case {
    float second_offset;
    int expected;
  };
  for (const Case c : {Case{0.0115f, -1}, Case{0.0200f, 0}}) {
    PutBlips(0, 30, {MakeBlip(0, 0)});
    PutBlips(0, 31, {MakeBlip(0.010f, 0), MakeBlip(-c.second_offset, 0)});
    Quiet([&] { LinkRange(*doc_, 0, 0, 30, 31); });
    EXPECT_EQ(BlipsOf(0, 30)[0].following, c.expected) << c.second_offset;
  }
}

TEST_F(LinkageTest, TheArealMapOfTheEarlierFrameMovesThePredictions) {
  SetMode(2);
  const float du = 0.06f;  // twice the matching radius
  for (int made_from : {59, 58}) {
    PutBlips(0, 59, Lattice(20, 0, 0));
    PutBlips(0, 60, Lattice(20, du, 0));
    ArealMap map = EmptyArealMap();
    map.frame = made_from;
    map.x0 = -0.9f;
    map.y0 = -0.8f;
    map.dx = 0.2f;
    map.dy = 0.4f;
    map.inv_dx = 5;
    map.inv_dy = 2.5f;
    for (auto& cell : map.disp) cell[0] = du;
    Quiet([&] {
      doc_->Set(kArealMapDatumType, &map, kArealMapLen, SHOT, 0, SHOT_AREALMAP, 60);
      LinkRange(*doc_, 0, 0, 59, 60);
    });
    const auto a = BlipsOf(0, 59);
    int linked = 0;
    for (const Blip& b : a) linked += b.following >= 0;
    // A map made from another frame is no prior for this pair.
    EXPECT_EQ(linked, made_from == 59 ? 20 : 0) << made_from;
  }
}

TEST_F(LinkageTest, KindsAndObjectsMustAgree) {
  PutBlips(0, 40, {MakeBlip(0, 0, 1, 0), MakeBlip(0.5f, 0, 1, 0)});
  PutBlips(0, 41, {MakeBlip(0.001f, 0, 0, 0), MakeBlip(0.501f, 0, 1, 1)});
  Quiet([&] { LinkRange(*doc_, 0, 0, 40, 41); });
  EXPECT_EQ(BlipsOf(0, 40)[0].following, -1);  // dark against light
  EXPECT_EQ(BlipsOf(0, 40)[1].following, -1);  // another object
}

TEST_F(LinkageTest, TheFirstFrameLinksNothingAndSkippedFramesAreCrossed) {
  Quiet([&] {
    const uint8_t skip = 1;
    doc_->Set(DT_CHAR, &skip, 1, SHOT, 0, SHOT_SKIPFRAME, 2);
    doc_->Set(DT_CHAR, &skip, 1, SHOT, 0, SHOT_SKIPFRAME, 3);
  });
  PutBlips(0, 0, Lattice(5, 0, 0));
  PutBlips(0, 1, Lattice(5, 0.001f, 0));
  PutBlips(0, 4, Lattice(5, 0.002f, 0));
  Quiet([&] { LinkRange(*doc_, 0, 0, 0, 4); });
  EXPECT_EQ(BlipsOf(0, 0)[3].previous, -1);
  EXPECT_EQ(BlipsOf(0, 1)[3].following, 3);
  EXPECT_EQ(BlipsOf(0, 4)[3].previous, 3);
  EXPECT_NEAR(AvgVel(4).x, 0.001, 1e-6);
}

TEST_F(LinkageTest, TrimmedMeanDropsAQuarterAtEachEndFromEightValues) {
  struct Case {
    std::vector<double> values;
    double mean;
  };
  const Case cases[] = {
      {{}, 0},
      {{7, 1, 2, 3, 4, 5, 6}, 4},                    // seven: all averaged
      {{100, 1, 2, 3, 4, 5, 6, -100}, 3.5},          // eight: two dropped at each end
      {{100, 1, 2, 3, 4, 5, 6, -100, 1000}, 4},      // nine: two dropped, five averaged
  };
  for (Case c : cases) EXPECT_DOUBLE_EQ(TrimmedMean(&c.values), c.mean);
}

TEST_F(LinkageTest, ASerialAndAParallelRunLinkAlike) {
  auto scene = [&] {
    for (int f = 0; f < 40; ++f) {
      std::vector<Blip> blips = Lattice(60, 0.003f * f, 0.001f * f);
      // Some blips come and go: the lists differ in length from frame to frame.
      if (f % 3 == 0) blips.resize(50);
      PutBlips(0, f, blips);
    }
  };
  std::vector<std::vector<Blip>> serial, parallel;
  scene();
  Quiet([&] { LinkRange(*doc_, 0, 0, 0, 39); });
  for (int f = 0; f < 40; ++f) serial.push_back(BlipsOf(0, f));
  scene();
  UsePool(8);
  Quiet([&] { LinkRange(*doc_, 0, 0, 0, 39); });
  for (int f = 0; f < 40; ++f) parallel.push_back(BlipsOf(0, f));
  for (int f = 0; f < 40; ++f) EXPECT_TRUE(SameBlips(serial[f], parallel[f])) << f;
  EXPECT_GT(serial[5][0].following, -1);
}

TEST_F(LinkageTest, ACancelledRunOnlySizesTheRangesEntries) {
  PutBlips(0, 50, Lattice(10, 0, 0));
  PutBlips(0, 51, Lattice(10, 0.001f, 0));
  PutBlips(0, 52, Lattice(10, 0.002f, 0));
  Quiet([&] { SetStorePoint(*doc_, Point{1, 1}, SHOT, 0, SHOT_AVGVEL, 51); });
  BlipRunProgress progress;
  progress.cancel = 1;
  UsePool(8);
  Quiet([&] { EXPECT_TRUE(LinkRange(*doc_, 0, 0, 50, 52, &progress)); });
  EXPECT_EQ(BlipsOf(0, 51)[0].previous, -1);
  EXPECT_EQ(AvgVel(51).x, 0);  // the reset entry
  UsePool(0);
  Quiet([&] { EXPECT_FALSE(LinkRange(*doc_, 0, 0, 50, 52, &progress)); });  // after one frame
}

TEST_F(LinkageTest, StereoCrossLinksMeetTheLeftEyesObject) {
  const int32_t right_camera = StereoCamera();
  const int32_t right_shot = doc_->objects().ShotOf(right_camera);
  Quiet([&] { SetMatching(right_shot, kRadius, kMargin); });
  std::vector<Blip> left = Lattice(10, 0, 0), right = Lattice(10, -0.005f, 0);
  for (Blip& b : right) b.obj = static_cast<int16_t>(right_camera);
  right[9].obj = 0;  // a blip of an object without a right-eye partner keeps its index
  left[9].obj = 0;
  PutBlips(0, 7, left);
  PutBlips(right_shot, 7, right);
  Quiet([&] { RunLinkage(*doc_, 0, 7, 7); });
  ASSERT_EQ(doc_->GetSafeType(SHOT, 0, SHOT_XBINDEX, 7), DT_INTARRAY);
  const auto* cross =
      static_cast<const int32_t*>(doc_->DatumPtr(DT_INTARRAY, 40, SHOT, 0, SHOT_XBINDEX, 7));
  const auto* back =
      static_cast<const int32_t*>(doc_->DatumPtr(DT_INTARRAY, 40, SHOT, right_shot, SHOT_XBINDEX, 7));
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(cross[i], i);
    EXPECT_EQ(back[i], i);
  }
  EXPECT_EQ(BlipsOf(0, 7)[0].following, -1);  // the blips' own links are not touched
}

}  // namespace
}  // namespace molt
