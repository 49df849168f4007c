// The blip store: frame lists, resets, default elements and trackers made from trails.
#include "tracking/blips/blip_axs.h"

#include <gtest/gtest.h>

#include "scene/pref_numbers.h"
#include "scene/store_text.h"
#include "tracking/tests/tracker_fixture.h"

namespace molt {
namespace {

// Shot 0 gets a frame count of kLastFrame + 1, and every store change in these tests is made
// inside Quiet.
class BlipAxsTest : public TrackerTest {
 protected:
  BlipAxsTest() : blips_(*doc_) {
    Quiet([&] { SetStoreInt(*doc_, kLastFrame + 1, SHOT, 0, SHOT_FRAMECNT); });
  }

  // Size and amplitude are fixed. The amplitude 32768 reappears as the tracker merit 32768 / 65535
  // in the trail test.
  static Blip MakeBlip(float u, float v, int32_t prev, int32_t next, int16_t type) {
    Blip b = DefaultBlip();
    b.u = u;
    b.v = v;
    b.previous = prev;
    b.following = next;
    b.type = type;
    b.size = 7;
    b.amplitude = 32768;
    return b;
  }

  void Skip(int frame) {
    Quiet([&] {
      // Makes the skip list with one zero element when none exists, then marks the frame with 1.
      if (doc_->GetSafeType(SHOT, 0, SHOT_SKIPFRAME) != DT_LIS) {
        const char zero = 0;
        doc_->NewList(DT_CHAR, &zero, 1, SHOT, 0, SHOT_SKIPFRAME);
      }
      const char one = 1;
      doc_->Set(DT_CHAR, &one, 1, SHOT, 0, SHOT_SKIPFRAME, frame);
    });
  }

  BlipAxs blips_;
};

TEST_F(BlipAxsTest, FrameListsResetsAndDefaults) {
  EXPECT_FALSE(blips_.HasFrameList(0, 3));
  EXPECT_EQ(blips_.GetBlip(0, 3, 0).type, -1);
  Quiet([&] {
    blips_.EnsureFrameList(0, 3);
    blips_.SetBlip(0, 3, 1, MakeBlip(0.5f, -0.5f, -1, -1, BLIP_LIGHT));
  });
  EXPECT_TRUE(blips_.HasFrameList(0, 3));
  // Setting element 1 of frame 3 makes frame 3's list with two entries. Frame 2 gets no list.
  EXPECT_FALSE(blips_.HasFrameList(0, 2));  // the row grew with empty entries
  ASSERT_EQ(blips_.BlipCount(0, 3), 2);
  // Element 0 was filled with the default element; element n of n is the default too.
  const Blip d = blips_.GetBlip(0, 3, 0);
  EXPECT_EQ(d.trk, -1);
  EXPECT_EQ(d.previous, -1);
  EXPECT_EQ(d.following, -1);
  EXPECT_EQ(d.type, -1);
  EXPECT_EQ(d.obj, -1);
  // Index 2 is one past the count and still reads as the default element.
  EXPECT_EQ(blips_.GetBlip(0, 3, 2).type, -1);
  EXPECT_FLOAT_EQ(blips_.FrameBlips(0, 3)[1].u, 0.5f);

  // An existing list is left alone.
  Quiet([&] { blips_.EnsureFrameList(0, 3); });
  EXPECT_EQ(blips_.BlipCount(0, 3), 2);

  Quiet([&] { blips_.ResetBlips(0, 3); });
  EXPECT_TRUE(blips_.HasFrameList(0, 3));
  EXPECT_EQ(blips_.BlipCount(0, 3), 0);
  Quiet([&] { blips_.ResetBlips(0, 2); });  // a frame without a list stays without
  EXPECT_FALSE(blips_.HasFrameList(0, 2));

  // Frame -1 removes the lists of all frames, which is checked over frames 0 to 4.
  Quiet([&] { blips_.ResetBlips(0, -1); });
  for (int f = 0; f < 5; ++f) EXPECT_FALSE(blips_.HasFrameList(0, f));
}

// PutFrameList runs inside one UndoBegin/UndoAccept pair, and a single Undo removes the whole list
// again.
TEST_F(BlipAxsTest, PutFrameListIsOneUndoableStep) {
  ListHdr* list = NewBlipList(3);
  reinterpret_cast<Blip*>(list->Data())[2] = MakeBlip(0.1f, 0.2f, -1, -1, 0);
  doc_->UndoBegin();
  blips_.PutFrameList(0, 5, list);
  doc_->UndoAccept("Blips");
  EXPECT_EQ(blips_.BlipCount(0, 5), 3);
  EXPECT_EQ(blips_.GetBlip(0, 5, 2).type, 0);
  doc_->Undo(0);
  EXPECT_FALSE(blips_.HasFrameList(0, 5));
}

// previous and following are blip indices in the neighbouring non-skipped frame. Frame 10's blip 0
// leads to frame 11's blip 1, and that leads to frame 13's blip 2. Starting from frame 13, the
// tracker therefore begins at frame 10, blip 0.
TEST_F(BlipAxsTest, TrackerFromTrailAcrossASkippedFrame) {
  // Frames 10, 11, (12 skipped), 13: a dark-spot trail whose blip index carries over frame 12.
  Quiet([&] {
    blips_.SetBlip(0, 10, 0, MakeBlip(0.10f, 0.0f, -1, 1, 0));
    blips_.SetBlip(0, 11, 0, MakeBlip(0.9f, 0.9f, -1, -1, 0));  // an unrelated blip
    blips_.SetBlip(0, 11, 1, MakeBlip(0.11f, 0.0f, 0, 2, 0));
    blips_.SetBlip(0, 13, 2, MakeBlip(0.13f, 0.0f, 1, -1, 0));
  });
  Skip(12);
  int32_t t = -1;
  Quiet([&] { blips_.TrackerFromBlip(&t, 0, 13, 2); });
  ASSERT_GE(t, 0);
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, t, TRACKER_BLFRM), 10);
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, t, TRACKER_BLIP), 0);
  EXPECT_EQ(trk().Type(t), TRK_TYPE_DARK);
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, t, TRACKER_DONE), 1);
  const UniqueId uid = trk().Uid(t);
  EXPECT_EQ(blips_.GetBlip(0, 10, 0).trk, uid);
  EXPECT_EQ(blips_.GetBlip(0, 11, 1).trk, uid);
  EXPECT_EQ(blips_.GetBlip(0, 11, 0).trk, -1);
  EXPECT_EQ(blips_.GetBlip(0, 13, 2).trk, uid);
  // The skipped frame is stored with flags 1 and u = 0. Frame 13 carries flags 15.
  const TrackerHist skipped = trk().StoredHistAt(t, 12);
  EXPECT_EQ(skipped.flags, 1);
  EXPECT_EQ(skipped.u, 0.0f);
  EXPECT_EQ(trk().StoredHistAt(t, 13).flags, 15);
  EXPECT_NEAR(trk().StoredHistAt(t, 13).merit, 32768 / 65535.0, 1e-6);
  EXPECT_GE(trk().FindKey(t, 11), 0);
  EXPECT_GE(trk().FindKey(t, 13), 0);
  // The tracker is enabled exactly over frames 10 to 13.
  EXPECT_TRUE(trk().IsEnabledAt(t, 10));
  EXPECT_TRUE(trk().IsEnabledAt(t, 13));
  EXPECT_FALSE(trk().IsEnabledAt(t, 14));
  EXPECT_FALSE(trk().IsEnabledAt(t, 9));
}

TEST_F(BlipAxsTest, TrackerTypeFollowsTheStartBlip) {
  struct Case {
    int16_t type;
    int32_t expected;
  } cases[] = {{BLIP_LIGHT, TRK_TYPE_BRIGHT},
               {BLIP_BIG, TRK_TYPE_DARK},
               {BLIP_NEURAL, -2},  // the default type preference
               {static_cast<int16_t>(BLIP_CORNER | 5), -2}};
  int frame = 20;
  for (const Case& c : cases) {
    Quiet([&] { blips_.SetBlip(0, frame, 0, MakeBlip(0, 0, -1, -1, c.type)); });
    int32_t t = -1;
    Quiet([&] { blips_.TrackerFromBlip(&t, 0, frame, 0); });
    // -2 in the table means the expected type is read from the preference at run time.
    const int32_t expected = c.expected == -2 ? PrefInt(422) : c.expected;
    EXPECT_EQ(trk().Type(t), expected) << c.type;
    EXPECT_EQ(GetStoreInt(*doc_, TRACKER, t, TRACKER_BLFRM), frame);
    frame += 2;
  }
}

// Group 0 leaves the made table empty. Group 1 writes 10 entries, leaving element 2 null. Group
// 255 writes entries up to at least index 20.
TEST_F(BlipAxsTest, DefaultParamsByGroup) {
  Quiet([&] {
    doc_->NewNodeTab(SHOT, 0, SHOT_BLIPAR);
    blips_.SetDefaultBlipParams(0, 0);
  });
  EXPECT_EQ(doc_->GetCount(SHOT, 0, SHOT_BLIPAR), 0);
  Quiet([&] { blips_.SetDefaultBlipParams(0, 1); });
  EXPECT_EQ(GetStoreInt(*doc_, SHOT, 0, SHOT_BLIPAR, 0), 7);
  EXPECT_EQ(GetStoreInt(*doc_, SHOT, 0, SHOT_BLIPAR, 1), 7);
  EXPECT_DOUBLE_EQ(GetStoreDouble(*doc_, SHOT, 0, SHOT_BLIPAR, 8), 0.001);
  EXPECT_DOUBLE_EQ(GetStoreDouble(*doc_, SHOT, 0, SHOT_BLIPAR, 5), 1.0 / 36);
  EXPECT_EQ(doc_->GetType(SHOT, 0, SHOT_BLIPAR, 2), DT_NUL);  // thresholds get no default
  EXPECT_EQ(doc_->GetCount(SHOT, 0, SHOT_BLIPAR), 10);
  Quiet([&] { blips_.SetDefaultBlipParams(0, 255); });
  EXPECT_EQ(GetStoreInt(*doc_, SHOT, 0, SHOT_BLIPAR, 14), 18);
  EXPECT_DOUBLE_EQ(GetStoreDouble(*doc_, SHOT, 0, SHOT_BLIPAR, 18), 33.75);
  EXPECT_DOUBLE_EQ(GetStoreDouble(*doc_, SHOT, 0, SHOT_BLIPAR, 20), 8000.0 / 32767);
}

}  // namespace
}  // namespace molt
