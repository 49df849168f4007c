// Tracker ordering, tracker-count colours, linking the selected tracker, freezing the prior
// offset and the average image colour.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "imaging/buffers/buffer_create.h"
#include "imaging/readers/reader_cache.h"
#include "imaging/test_support/cache_budget.h"
#include "imaging/test_support/synthetic_footage_reader.h"
#include "scene/store_text.h"
#include "tracking/ops/tracker_lists.h"
#include "tracking/tests/tracker_fixture.h"

namespace molt {
namespace {

class TrkSortTest : public TrackerTest {
 protected:
  std::vector<int32_t> Sorted(int mode, int source = 0) {
    Tab<int32_t> list;
    int32_t object = -1;
    SortTrackers(*doc_, &list, &object, mode, source);
    return std::vector<int32_t>(list.begin(), list.end());
  }
  int32_t Named(const char* name) {
    const int32_t t = MakeTracker();
    Quiet([&] { trk().SetName(t, name); });
    return t;
  }
};

TEST_F(TrkSortTest, OrdersByNameNumberErrorTimeAndColour) {
  const int32_t t10 = Named("Tracker10"), t2 = Named("Tracker2"), t02 = Named("Tracker02"),
                huge = Named("Tracker99999999999999");
  EXPECT_EQ(TrackerNameKey("Tracker7", 8), "Tracker000007");
  EXPECT_EQ(TrackerNameKey("Tracker007", 10), TrackerNameKey("Tracker7", 8));
  EXPECT_EQ(Sorted(kSortAlphabetic), (std::vector<int32_t>{t2, t02, t10, huge}));
  Quiet([&] {
    SetStoreDouble(*doc_, 0.5, TRACKER, t2, TRACKER_ERR);
    SetStoreDouble(*doc_, 2.0, TRACKER, t10, TRACKER_ERR);
  });
  EXPECT_EQ(Sorted(kSortByError)[0], t10);
  // By time: first enabled frame, then last; playing backward, last frame first.
  Quiet([&] {
    trk().SetEnableKey(t10, 5, 1);
    trk().SetEnableKey(t10, 20, 0);
    trk().SetEnableKey(t2, 3, 1);
    trk().SetEnableKey(t02, 8, 1);
    trk().SetEnableKey(t02, 12, 0);
  });
  EXPECT_EQ(Sorted(kSortByTime), (std::vector<int32_t>{huge, t2, t10, t02}));
  doc_->display().pbrate = -1;
  EXPECT_EQ(Sorted(kSortByTime), (std::vector<int32_t>{t02, t10, huge, t2}));
  EXPECT_EQ(Sorted(kSortByLifetime), (std::vector<int32_t>{t02, t10, t2, huge}));
  // Grouped by colour: coloured trackers first, by colour value, whatever the mode.
  doc_->display().group_by_color = 1;
  Quiet([&] {
    SetStoreInt(*doc_, 0x20, TRACKER, huge, TRACKER_COLOR);
    SetStoreInt(*doc_, 0x10, TRACKER, t02, TRACKER_COLOR);
  });
  const std::vector<int32_t> grouped = Sorted(kSortByError);
  EXPECT_EQ(grouped[0], t02);
  EXPECT_EQ(grouped[1], huge);
  EXPECT_EQ(grouped[2], t10);
  // The selection alone, and a given list.
  Quiet([&] { trk().SetSelected(t2, 1); });
  EXPECT_EQ(Sorted(kSortAlphabetic, 1), (std::vector<int32_t>{t2}));
  Tab<int32_t> list;
  list.Append(t10);
  list.Append(t2);
  int32_t object = 0;
  SortTrackers(*doc_, &list, &object, kSortByError, kSortListed);
  EXPECT_EQ(list[0], t10);
}

TEST_F(TrkSortTest, TrackerCountColours) {
  Quiet([&] { SetStoreInt(*doc_, 20, SHOT, 0, SHOT_END); });
  // Eight trackers tracked over frames 0 to 20, one of them far, two more over 0 to 10.
  for (int i = 0; i < 10; ++i) {
    const int32_t t = TrackedTracker(0, i < 8 ? 20 : 10);
    if (i == 0) Quiet([&] { trk().SetSolved(t, Vector{0, 0, 1}, 1); });
    if (i == 0) Quiet([&] { SetStoreInt(*doc_, 1, TRACKER, t, TRACKER_GOTFAR); });
  }
  const int32_t colors[5] = {100, 101, 102, 103, 104};
  Tab<int32_t> out;
  SetPrefInt(46, 8);  // safe count
  trk().TrackerCountColors(2, 30, colors, &out);
  ASSERT_EQ(out.Count(), 21);
  EXPECT_EQ(out[0], 100);          // outside the range asked for
  EXPECT_EQ(out[5], 104);          // 9 near segments: safe
  EXPECT_EQ(out[15], 103);         // 7 near segments: enough, not safe
  EXPECT_EQ(out[20], out[19]);     // the last frame repeats its neighbour
  // Tripod solves judge every frame by its far trackers: one is not enough.
  Quiet([&] { SetStoreInt(*doc_, 2, OBJECT, 0, OBJ_SOLVEMD); });
  trk().TrackerCountColors(0, 20, colors, &out);
  EXPECT_EQ(out[5], 101);
}

TEST_F(TrkSortTest, LinkingTheSelectedTracker) {
  const int32_t right_camera = StereoCamera();
  const int32_t a = Named("Tracker3"), b = Named("Tracker1"), other_eye = MakeTracker(right_camera);
  Quiet([&] {
    trk().SetName(other_eye, "Tracker9");
    trk().SetName(b, "Tracker41");
    SetStoreInt(*doc_, 1, TRACKER, other_eye, TRACKER_ISZWT);
    trk().SetSelected(a, 1);
  });
  int32_t target = other_eye;
  Quiet([&] { LinkSelectedTracker(*doc_, &target, 0); });
  EXPECT_EQ(Text(TRACKER, a, TRACKER_NAME), "Tracker42L");
  EXPECT_EQ(Text(TRACKER, other_eye, TRACKER_NAME), "Tracker42R");
  // A new shot's dominance (1): the left-eye tracker holds the link.
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, a, TRACKER_LINK), other_eye);
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, a, TRACKER_AXLOCK) & kAxisLockMask, kAxisLockXYZ);
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, other_eye, TRACKER_LINK), -1);
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, a, TRACKER_ISZWT), 1);
  EXPECT_EQ(trk().StereoPartner(a), other_eye);
  // Dominance 0 or 2: the right-eye tracker holds it.
  Quiet([&] {
    SetStoreInt(*doc_, 0, SHOT, 0, SHOT_STDOMIN);
    SetStoreInt(*doc_, -1, TRACKER, a, TRACKER_LINK);
    LinkSelectedTracker(*doc_, &target, 0);
  });
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, other_eye, TRACKER_LINK), a);
  EXPECT_EQ(Text(TRACKER, a, TRACKER_NAME), "Tracker43L");  // named anew as a pair
  Quiet([&] { SetStoreInt(*doc_, -1, TRACKER, other_eye, TRACKER_LINK); });
  // A tracker of the same object, with Shift: the link keeps the distance.
  Quiet([&] {
    SetStoreVector(*doc_, Vector{3, 4, 0}, TRACKER, b, TRACKER_SEED);
    target = b;
    LinkSelectedTracker(*doc_, &target, 4);
  });
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, a, TRACKER_LINK), b);
  EXPECT_EQ(GetStoreDouble(*doc_, TRACKER, a, TRACKER_DIST), 5.0);
  // With two selected, nothing happens.
  Quiet([&] {
    trk().SetSelected(b, 1);
    target = -1;
    LinkSelectedTracker(*doc_, &target, 0);
  });
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, a, TRACKER_LINK), b);
  // A tracker of an unrelated object: locked on all axes, no distance.
  int32_t object = -1;
  Quiet([&] {
    trk().SetSelected(b, 0);
    object = doc_->objects().NewObject(1);
  });
  const int32_t far_away = MakeTracker(object);
  Quiet([&] {
    target = far_away;
    LinkSelectedTracker(*doc_, &target, 4);
  });
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, a, TRACKER_LINK), far_away);
  EXPECT_EQ(GetStoreDouble(*doc_, TRACKER, a, TRACKER_DIST), 0.0);
}

TEST_F(TrkSortTest, ThePriorOffsetIsFrozen) {
  const int32_t t = MakeTracker();
  Quiet([&] {
    trk().SetOffsetActiveKey(t, 0, 1);
    trk().PutOffsetKey(t, 0, Point{0, 0});
    trk().PutOffsetKey(t, 20, Point{0.2, 0});
    trk().KeyPriorOffset(t, 10);
    trk().KeyPriorOffset(t, 0);  // no frame before the shot's first
  });
  EXPECT_GE(trk().FindOffsetKey(t, 9), 0);
  EXPECT_NEAR(trk().OffsetAt(t, 9).x, 0.09, 1e-9);
  EXPECT_EQ(trk().FindOffsetKey(t, 1), -1);
  // Inactive at the prior frame: nothing to freeze.
  Quiet([&] {
    trk().SetOffsetActiveKey(t, 15, 0);
    trk().SetOffsetActiveKey(t, 16, 1);
    trk().KeyPriorOffset(t, 16);
  });
  EXPECT_EQ(trk().FindOffsetKey(t, 15), -1);
}

// Footage of frames of 1920 x 1080 whose red is the column number and green the row number.
class RampReader : public SyntheticFootageReader {
 public:
  RampReader() : SyntheticFootageReader(1920, 1080, 10, false) {}
  ImgBuffer* ReadFrame(int32_t, const FrameReadParams&) override {
    ImgBuffer* image = NewGenericFloatOrEmpty(1920, 1080, 1.0f, nullptr);
    std::vector<float> row(3 * 1920);
    for (int32_t y = 0; y < 1080; ++y) {
      for (int32_t x = 0; x < 1920; ++x) {
        row[3 * x] = static_cast<float>(x);
        row[3 * x + 1] = static_cast<float>(y);
        row[3 * x + 2] = 1;
      }
      image->SetRowFloat(0, y, 1920, row.data());
    }
    return image;
  }
};

Reader* OpenRamp(StringBuf& name) {
  const std::string text = name.Text();
  if (text.size() > 5 && text.compare(text.size() - 5, 5, ".ramp") == 0) return new RampReader;
  return OpenPlaceholderReader(name);
}

TEST_F(TrkSortTest, TheAverageColourUnderATracker) {
  const int32_t t = MakeTracker();
  Vector rgb;
  EXPECT_EQ(trk().AvgImageColor(t, 3, 0, &rgb), 0);  // no position
  Quiet([&] {
    trk().SetEnableKey(t, 0, 1);
    trk().SetHistAt(t, 3, 7, Point{0.0, 0.0}, 1, 1);
  });
  const ReaderFactory previous = SetReaderFactory(&OpenRamp);
  ScopedCacheBudget budget(int64_t{1} << 30);
  const std::string footage = folder_ + "/frames.ramp";
  std::ofstream(footage) << "ramp";
  Quiet([&] { SetStoreText(*doc_, footage.c_str(), SHOT, 0, SHOT_NAME); });
  doc_->shot_runtimes().Rebuild(*doc_);
  // The box over the pattern is columns 940 to 979 and rows 533 to 546 of the 1920 x 1080
  // frame; its window is symmetric about the box's centre, so a ramp averages to the centre.
  EXPECT_EQ(trk().AvgImageColor(t, 3, 0, &rgb), 1);
  EXPECT_NEAR(rgb.x, (940 + 979) / 2.0, 1e-4);
  EXPECT_NEAR(rgb.y, (533 + 546) / 2.0, 1e-4);
  EXPECT_NEAR(rgb.z, 1, 1e-6);
  // Seen from its solved point instead: the projection of a point straight ahead is the
  // image centre.
  Quiet([&] {
    doc_->objects().SetBestXformAt(0, 3, Transform::Identity(), 2);
    trk().SetSolved(t, Vector{0, 0, -4}, 1);
    trk().SetHistAt(t, 3, 7, Point{0.5, 0.5}, 1, 1);
  });
  EXPECT_EQ(trk().AvgImageColor(t, 3, 1, &rgb), 1);
  EXPECT_NEAR(rgb.x, (940 + 979) / 2.0, 1e-4);
  doc_->shot_runtimes().Clear();
  FlushIdleReaders();
  SetReaderFactory(previous);
}

}  // namespace
}  // namespace molt
