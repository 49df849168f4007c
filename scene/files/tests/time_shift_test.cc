/*
 * Tests time shifting. ShiftKeyList moves a linear GenKey list, and ShiftOnOffTrack moves enable
 * keys built with BinKeyTrack::MakeKey. TimeShiftShot moves a shot's start and end along with its
 * tracker keys, its tracker history and the camera's seed key. The fixture opens an undo step and
 * adds one tracker on object 0; of the tests shown, only the last accepts that step.
 */
#include "scene/files/time_shift.h"

#include <gtest/gtest.h>

#include "graph/key_channels.h"
#include "scene/files/tests/files_fixture.h"
#include "scene/object_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "tracking/bin_key_track.h"
#include "tracking/tracker_attrs.h"

namespace molt {
namespace {

class TimeShiftTest : public FilesTest {
 protected:
  TimeShiftTest() {
    doc_->UndoBegin();
    tracker_ = doc_->trackers().NewTracker(0);
  }
  // A linear GenKey list at (SHOT, 0, 124) with keys (frame, value).
  void Keys(std::initializer_list<std::pair<int, double>> keys) {
    // Replaces whatever list is at that spot with an empty one before the keys are written in
    // order.
    NewStoreList(*doc_, DT_GENKEY, ChannelDefault(0), SHOT, 0, 124);
    int i = 0;
    for (const auto& [frame, value] : keys) {
      const GenKey key{{value, 0, 0}, frame, kKeyLinear};
      doc_->Set(DT_GENKEY, &key, sizeof(key), SHOT, 0, 124, i++);
    }
  }
  // Returns each entry as its frame and its first value.
  std::vector<std::pair<int, double>> ReadKeys() {
    std::vector<std::pair<int, double>> out;
    for (int32_t i = 0; i < doc_->GetCount(SHOT, 0, 124); ++i) {
      GenKey key;
      doc_->Get(DT_GENKEY, &key, sizeof(key), SHOT, 0, 124, i);
      out.emplace_back(key.frame, key.v[0]);
    }
    return out;
  }
  int32_t tracker_ = 0;
};

TEST_F(TimeShiftTest, KeyListsMoveAndKeepTheirShape) {
  Keys({{0, 0}, {10, 10}});
  // A shift of 0 leaves the list as it is.
  ShiftKeyList(*doc_, SHOT, 0, 124, 0);
  EXPECT_EQ(ReadKeys(), (std::vector<std::pair<int, double>>{{0, 0}, {10, 10}}));
  ShiftKeyList(*doc_, SHOT, 0, 124, 5);
  // Shifting by 5 moves the keys to frames 5 and 15 and adds a key at frame 0 that holds the old
  // starting value 0.
  EXPECT_EQ(ReadKeys(), (std::vector<std::pair<int, double>>{{0, 0}, {5, 0}, {15, 10}}));
  Keys({{0, 0}, {10, 10}});
  ShiftKeyList(*doc_, SHOT, 0, 124, -5);
  // Shifting by -5 starts the list at old frame 5, where the linear keys give 5, so the new first
  // key is (0, 5) and the shape is kept.
  EXPECT_EQ(ReadKeys(), (std::vector<std::pair<int, double>>{{0, 5}, {5, 10}}));
}

TEST_F(TimeShiftTest, OnOffTracksKeepTheStateAtTheNewStart) {
  const int32_t def = -1;
  doc_->NewList(DT_ENABLEKEY, &def, 4, SHOT, 0, 124);
  const int32_t entries[] = {BinKeyTrack::MakeKey(0, true), BinKeyTrack::MakeKey(2, false),
                             BinKeyTrack::MakeKey(6, true)};
  for (int i = 0; i < 3; ++i) doc_->Set(DT_ENABLEKEY, &entries[i], 4, SHOT, 0, 124, i);
  // On at 0, off at 2 and on at 6, shifted by -3: old frame 3 is off, so the new start is an off
  // key at 0, the on key at 6 moves to 3, and the key at 2 falls away.
  ShiftOnOffTrack(*doc_, SHOT, 0, 124, -3, false);
  ASSERT_EQ(doc_->GetCount(SHOT, 0, 124), 2);
  int32_t e[2];
  for (int i = 0; i < 2; ++i) doc_->Get(DT_ENABLEKEY, &e[i], 4, SHOT, 0, 124, i);
  EXPECT_EQ(e[0], BinKeyTrack::MakeKey(0, false));
  EXPECT_EQ(e[1], BinKeyTrack::MakeKey(3, true));
}

TEST_F(TimeShiftTest, ShotTrackerAndObjectFramesFollow) {
  SetStoreInt(*doc_, 2, SHOT, 0, SHOT_START);
  SetStoreInt(*doc_, 50, SHOT, 0, SHOT_END);
  SetStoreInt(*doc_, 100, SHOT, 0, SHOT_FRAMECNT);
  // The key's first 4 bytes are overwritten with frame 10, and the two floats after them stay 0.5.
  const float key_at_10[3] = {0, 0.5f, 0.5f};
  int32_t raw[3];
  std::memcpy(raw, key_at_10, 12);
  raw[0] = 10;
  doc_->Set(DT_TRACKERKEY, raw, 12, TRACKER, tracker_, TRACKER_KEY, 0);
  for (int f = 0; f < 20; ++f) {
    const int32_t hist[4] = {f, 0, 0, 0};
    doc_->Set(DT_TRACKERHIST, hist, 16, TRACKER, tracker_, TRACKER_HIST, f);
  }
  // The end moves 50 to 55, the key moves 10 to 15, and the history gains 5 leading entries to
  // reach 25.
  TimeShiftShot(*doc_, 0, 5);
  EXPECT_EQ(SafeStoreInt(*doc_, -1, SHOT, 0, SHOT_START), 2);  // n > 0 keeps the start
  EXPECT_EQ(SafeStoreInt(*doc_, -1, SHOT, 0, SHOT_END), 55);
  doc_->Get(DT_TRACKERKEY, raw, 12, TRACKER, tracker_, TRACKER_KEY, 0);
  EXPECT_EQ(raw[0], 15);
  EXPECT_EQ(doc_->GetCount(TRACKER, tracker_, TRACKER_HIST), 25);
  // Shifting by -20: the start of 2 clamps to 0, the end becomes 35, the key at 15 would fall at
  // -5 and is dropped, and 20 of the 25 history entries go.
  TimeShiftShot(*doc_, 0, -20);
  EXPECT_EQ(SafeStoreInt(*doc_, -1, SHOT, 0, SHOT_START), 0);
  EXPECT_EQ(SafeStoreInt(*doc_, -1, SHOT, 0, SHOT_END), 35);
  EXPECT_EQ(doc_->GetCount(TRACKER, tracker_, TRACKER_KEY), 0);  // the key fell before frame 0
  EXPECT_EQ(doc_->GetCount(TRACKER, tracker_, TRACKER_HIST), 5);
  // The camera keeps a full seed key at the new frame 0.
  HexKey seed;
  ASSERT_GT(doc_->GetSafeCount(OBJECT, 0, OBJ_PATHSEED), 0);
  doc_->Get(DT_HEXKEY, &seed, sizeof(seed), OBJECT, 0, OBJ_PATHSEED, 0);
  EXPECT_EQ(seed.valid, kKey);
  // The seed at the new frame 0 is a key with the bits 0x3f00 of its key types cleared.
  EXPECT_EQ(seed.keytypes & 0x3f00, 0);
  doc_->UndoAccept("Time shift");
}

}  // namespace
}  // namespace molt
