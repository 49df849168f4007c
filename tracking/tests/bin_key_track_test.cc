#include "tracking/bin_key_track.h"

#include <gtest/gtest.h>

#include <vector>

#include "scene/store_values.h"
#include "scene/tests/check_capture.h"

namespace molt {
namespace {

constexpr int kAttr = 1;

class BinKeyTrackTest : public ::testing::Test {
 protected:
  BinKeyTrackTest() {
    store_.SuppressUndo();
    store_.NewNodeTab(TRACKER);
    store_.NewNodeTab(TRACKER, 0);
    NewStoreList(store_, DT_ENABLEKEY, int32_t{-1}, TRACKER, 0, kAttr);
    store_.EndUndoSuppress();
  }

  BinKeyTrack Track() { return BinKeyTrack(store_, TRACKER, 0, kAttr); }

  // The keys as (frame, on) pairs written as frame for on and -frame - 1 for off.
  std::vector<int> Keys() {
    BinKeyTrack t = Track();
    std::vector<int> out;
    for (int32_t i = 0; i < t.count(); ++i) {
      const int32_t k = t.keys()[i];
      out.push_back(BinKeyTrack::KeyIsOn(k) ? BinKeyTrack::KeyFrame(k) : -BinKeyTrack::KeyFrame(k) - 1);
    }
    return out;
  }

  void Put(std::initializer_list<int> keys) {
    store_.SuppressUndo();
    store_.Delete(Track().count(), TRACKER, 0, kAttr, 0);
    int32_t i = 0;
    for (int k : keys) {
      const int32_t key = k >= 0 ? BinKeyTrack::MakeKey(k, true) : BinKeyTrack::MakeKey(-k - 1, false);
      store_.Set(DT_ENABLEKEY, &key, 4, TRACKER, 0, kAttr, i++);
    }
    store_.EndUndoSuppress();
  }

  CheckCapture checks_;
  SceneStore store_;
};

TEST_F(BinKeyTrackTest, StatesByDirection) {
  struct Case {
    std::vector<int> keys;
    int frame;
    bool forward, backward;
  } cases[] = {
      {{}, 0, false, false},   {{}, 50, false, false},  {{10}, 9, false, true},
      {{10}, 10, true, true},  {{10}, 11, true, false}, {{10}, -5, false, true},
      {{0, -11, 20}, 15, false, true}, {{0, -11, 20}, 10, false, false},
  };
  for (const Case& c : cases) {
    store_.SuppressUndo();
    store_.Delete(Track().count(), TRACKER, 0, kAttr, 0);
    int32_t i = 0;
    for (int k : c.keys) {
      const int32_t key = k >= 0 ? BinKeyTrack::MakeKey(k, true) : BinKeyTrack::MakeKey(-k - 1, false);
      store_.Set(DT_ENABLEKEY, &key, 4, TRACKER, 0, kAttr, i++);
    }
    store_.EndUndoSuppress();
    EXPECT_EQ(Track().IsOn(c.frame, 0), c.forward) << "frame " << c.frame;
    EXPECT_EQ(Track().IsOn(c.frame, 1), c.backward) << "frame " << c.frame;
  }
}

TEST_F(BinKeyTrackTest, SettingKeysKeepsNeighboursWithoutRepeating) {
  Put({0, -11, 20});  // forward {0 on, 10 off, 20 on}
  store_.UndoBegin();
  Track().SetKey(15, 1, 0);
  EXPECT_EQ(Keys(), (std::vector<int>{0, -11, 15, 20}));  // (20, on) stays
  Track().SetKey(10, 0, 0);
  EXPECT_EQ(Keys(), (std::vector<int>{0, -11, 15, 20}));  // already off
  Track().SetKey(10, 1, 0);
  EXPECT_EQ(Keys(), (std::vector<int>{0, 15, 20}));  // the key at 0 governs with on
  store_.UndoAccept("Keys");
  store_.Undo(0);
  EXPECT_EQ(Keys(), (std::vector<int>{0, -11, 20}));

  // Backward: the new key goes before its governing key; a key equal to its neighbour goes.
  Put({});
  store_.SuppressUndo();
  Track().SetKey(30, 1, 1);
  EXPECT_EQ(Keys(), (std::vector<int>{30}));
  Track().SetKey(10, 0, 1);
  EXPECT_EQ(Keys(), (std::vector<int>{-11, 30}));
  EXPECT_TRUE(Track().IsOn(11, 1));
  EXPECT_FALSE(Track().IsOn(10, 1));
  Track().SetKey(30, 0, 1);  // nothing after 30: off is the neighbour state
  EXPECT_EQ(Keys(), (std::vector<int>{-11}));
  EXPECT_TRUE(checks_.Take().empty());
  Track().SetKey(-1, 1, 0);
  store_.EndUndoSuppress();
  EXPECT_EQ(checks_.Take(), std::vector<std::string>{"frm >= 0|bin_key_track"});
}

TEST_F(BinKeyTrackTest, DeletingKeys) {
  struct Case {
    int frame, flags, backward, result;
    std::vector<int> left;
  } cases[] = {
      {10, 4, 0, 1, {0}},          // forward: 10 and later
      {10, 4, 1, 1, {20, -31}},    // backward: 10 and earlier
      {10, 8, 0, 1, {}},           // every key
      {20, 0, 0, 1, {0, -11, -31}},
      {21, 0, 0, 0, {0, -11, 20, -31}},
  };
  for (const Case& c : cases) {
    Put({0, -11, 20, -31});
    store_.SuppressUndo();
    EXPECT_EQ(Track().DeleteKeys(c.frame, c.flags, c.backward), c.result);
    store_.EndUndoSuppress();
    EXPECT_EQ(Keys(), c.left) << "frame " << c.frame << " flags " << c.flags;
  }
  Put({});
  EXPECT_EQ(Track().DeleteKeys(0, 8, 0), 1);
  EXPECT_TRUE(checks_.Take().empty());
}

TEST_F(BinKeyTrackTest, ReversingTheDirection) {
  store_.SuppressUndo();
  // Forward {5 on} over 0..100 to backward (start 100, end 0): off up to 4, on from 5 to 100.
  Put({5});
  Track().Reverse(1, 100, 0);
  EXPECT_EQ(Keys(), (std::vector<int>{-5, 100}));
  for (int f : {0, 4}) EXPECT_FALSE(Track().IsOn(f, 1));
  for (int f : {5, 50, 100}) EXPECT_TRUE(Track().IsOn(f, 1));
  // Back to forward over 0..100: on from 5 again; the on key at the end goes.
  Track().Reverse(0, 0, 100);
  EXPECT_EQ(Keys(), (std::vector<int>{5}));
  // A key at frame 0 cannot move below it and is dropped becoming backward.
  Put({0, -21});
  Track().Reverse(1, 30, 0);
  EXPECT_EQ(Keys(), (std::vector<int>{19}));
  EXPECT_TRUE(Track().IsOn(0, 1));
  EXPECT_TRUE(Track().IsOn(19, 1));
  EXPECT_FALSE(Track().IsOn(20, 1));
  // An empty track stays empty.
  Put({});
  Track().Reverse(1, 30, 0);
  EXPECT_TRUE(Keys().empty());
  store_.EndUndoSuppress();
}

}  // namespace
}  // namespace molt
