/*
 * Checks GenKeyTrack and GenKeyItemTrack against a SceneStore: spline evaluation through the keys,
 * key insertion and the key type each new key takes, deletion by flags, reloading after outside
 * writes, and undo. The fixture builds one object key list and two phase item lists, all with
 * kDefault as their default element. SetKeys and StoredKeys read and write the object list
 * straight through the store, not through a track. A track constructed after SetKeys therefore
 * sees the new keys, while an older one must be reloaded. Checks drains the headless UI's log and
 * keeps only assertion texts, so each test can demand that none were raised.
 */
#include "graph/key_channels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ui_services.h"

namespace molt {
namespace {

constexpr int kAttr = 5;      // the key list of object 0
constexpr int kItemAttr = 3;  // phase 0: a table of key lists, one per item
// The default element of every list the fixture makes: components 7, 8, 9, frame -1, linear type.
// Tracks over an empty list return these values.
const GenKey kDefault = {{7, 8, 9}, -1, kKeyLinear};

// One key for SetKeys; its single value is spread over three components when written.
struct K {
  int frame;
  double value;
  int type;
};

class KeyChannelTest : public ::testing::Test {
 protected:
  // scope_ is declared after ui_, so it is built from an already constructed ui_ and destroyed
  // before it. Undo is suppressed during setup so the tables leave nothing to undo.
  KeyChannelTest() : scope_(&ui_) {
    store_.SuppressUndo();
    // Node tables for all 16 kinds must exist before rows are added under OBJECT and PHASE.
    for (int kind = 0; kind < 16; ++kind) store_.NewNodeTab(kind);
    store_.NewNodeTab(OBJECT, 0);
    store_.NewList(DT_GENKEY, &kDefault, sizeof(GenKey), OBJECT, 0, kAttr);
    store_.NewNodeTab(PHASE, 0);
    store_.NewNodeTab(PHASE, 0, kItemAttr);
    // The item attribute holds a table with one key list per item, for items 0 and 1.
    for (int item = 0; item < 2; ++item)
      store_.NewList(DT_GENKEY, &kDefault, sizeof(GenKey), PHASE, 0, kItemAttr, item);
    store_.EndUndoSuppress();
  }

  // Replaces the keys of the object's list, without undo.
  void SetKeys(const std::vector<K>& keys) {
    store_.SuppressUndo();
    // Deletes as many elements as the list holds, starting at 0, so it is empty before the keys
    // are written by index from 0.
    store_.Delete(store_.GetCount(OBJECT, 0, kAttr), OBJECT, 0, kAttr, 0);
    for (size_t i = 0; i < keys.size(); ++i) {
      // Component 1 is ten times the value and component 2 its negation, so multi-component tests
      // can tell them apart: K{10, 2, L} stores {2, 20, -2} at frame 10.
      const GenKey key{{keys[i].value, 10 * keys[i].value, -keys[i].value}, keys[i].frame,
                       keys[i].type};
      store_.Set(DT_GENKEY, &key, sizeof(key), OBJECT, 0, kAttr, int(i));
    }
    store_.EndUndoSuppress();
  }
  std::vector<GenKey> StoredKeys() {
    std::vector<GenKey> keys(store_.GetCount(OBJECT, 0, kAttr));
    for (size_t i = 0; i < keys.size(); ++i)
      store_.Get(DT_GENKEY, &keys[i], sizeof(GenKey), OBJECT, 0, kAttr, int(i));
    return keys;
  }
  std::vector<int> StoredFrames() {
    std::vector<int> frames;
    for (const GenKey& key : StoredKeys()) frames.push_back(key.frame);
    return frames;
  }
  std::vector<std::string> Checks() {
    std::vector<std::string> texts;
    // TakeLog empties the log, so each call sees only what was raised since the previous one.
    for (const auto& asked : ui_.TakeLog())
      if (asked.kind == "assert") texts.push_back(asked.text);
    return texts;
  }

  HeadlessUi ui_;
  ScopedUi scope_;
  SceneStore store_;
};

TEST_F(KeyChannelTest, EvaluatesSplinesThroughTheKeys) {
  constexpr int S = kKeySmooth, L = kKeyLinear;
  struct Case {
    const char* what;
    std::vector<K> keys;
    int frame;
    double value;
  };
  // Two keys at (0,0) and (10,20) give 6 at frame 3 whatever their type. The natural spline
  // through (0,0), (10,10), (20,0) has second derivative 0 at the ends and -0.3 at the middle, so
  // at frame 5 it gives 5 + (100/6)(0.125 - 0.5)(-0.3) = 6.875. Frames outside the keys hold the
  // nearest key's value.
  const Case cases[] = {
      {"no keys: the default element", {}, 12, 7.0},
      {"one key, before it", {{10, 4, S}}, -50, 4.0},
      {"one key, after it", {{10, 4, S}}, 99, 4.0},
      {"two smooth keys: a line", {{0, 0, S}, {10, 20, S}}, 3, 6.0},
      {"two linear keys: a line", {{0, 0, L}, {10, 20, L}}, 3, 6.0},
      {"before the first key", {{5, 1, S}, {10, 3, S}, {20, 0, S}}, 0, 1.0},
      {"after the last key", {{5, 1, S}, {10, 3, S}, {20, 0, S}}, 25, 0.0},
      {"three smooth keys: natural spline", {{0, 0, S}, {10, 10, S}, {20, 0, S}}, 5, 6.875},
      {"...symmetric on the other side", {{0, 0, S}, {10, 10, S}, {20, 0, S}}, 15, 6.875},
      {"a linear middle key makes a corner", {{0, 0, S}, {10, 10, L}, {20, 0, S}}, 5, 5.0},
      {"all linear: a polyline", {{0, 0, L}, {10, 10, L}, {20, 0, L}}, 15, 5.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetKeys(c.keys);
    // A new track per case, because SetKeys bypasses any existing track; it is bound to one
    // component.
    GenKeyTrack track(store_, 1, OBJECT, 0, kAttr);
    EXPECT_EQ(track.count(), int(c.keys.size()));
    EXPECT_NEAR(track.Eval1(c.frame), c.value, 1e-12);
    // The tables are now built: a key frame still gives the key's value.
    for (const K& key : c.keys) EXPECT_NEAR(track.Eval1(key.frame), key.value, 1e-12);
  }
  EXPECT_TRUE(Checks().empty());
}

TEST_F(KeyChannelTest, LinearKeySplitsTheSplineIntoIndependentPieces) {
  // Frames 0 .. 20 of five keys with a linear key at 20 follow the same spline as three keys
  // ending at 20: what lies beyond the corner does not reach back.
  SetKeys({{0, 0, kKeySmooth}, {10, 10, kKeySmooth}, {20, 0, kKeyLinear}, {30, 50, kKeySmooth},
           {40, -20, kKeySmooth}});
  // Tables built from all five keys, with the piece boundary at the linear key at 20.
  GenKeyTrack five(store_, 1, OBJECT, 0, kAttr);
  std::vector<double> values;
  for (int f = 0; f <= 20; ++f) values.push_back(five.Eval1(f));
  const double at25 = five.Eval1(25);

  // The three keys end at 20 on their own, so frames 0 to 20 must match the five-key track
  // exactly.
  SetKeys({{0, 0, kKeySmooth}, {10, 10, kKeySmooth}, {20, 0, kKeySmooth}});
  GenKeyTrack three(store_, 1, OBJECT, 0, kAttr);
  for (int f = 0; f <= 20; ++f) EXPECT_NEAR(three.Eval1(f), values[f], 1e-12) << f;
  EXPECT_NEAR(values[5], 6.875, 1e-12);
  // The straight line from (20,0) to (30,50) gives 25 at frame 25; a larger value shows the second
  // piece is curved.
  EXPECT_GT(at25, 25.0);  // the second piece bends up towards the key at 30
}

TEST_F(KeyChannelTest, EvaluatesEveryComponent) {
  // Halfway between the linear keys, frame 5 gives 1, 10 and -1.
  SetKeys({{0, 0, kKeyLinear}, {10, 2, kKeyLinear}});  // components v, 10 v, -v
  GenKeyTrack track(store_, 3, OBJECT, 0, kAttr);
  double v[3];
  track.Eval3(5, v);
  EXPECT_DOUBLE_EQ(v[0], 1.0);
  EXPECT_DOUBLE_EQ(v[1], 10.0);
  EXPECT_DOUBLE_EQ(v[2], -1.0);
  // Eval2 fills only v[0] and v[1]; at frame 10 these are 2 and 20.
  track.Eval2(10, v);  // on a key
  EXPECT_DOUBLE_EQ(v[1], 20.0);

  SetKeys({});
  // SetKeys wrote behind the track, so it must reload before it sees the empty list and falls back
  // to the default element.
  track.Reload();
  track.Eval3(3, v);  // the default element
  EXPECT_EQ(v[0], 7.0);
  EXPECT_EQ(v[1], 8.0);
  EXPECT_EQ(v[2], 9.0);
  EXPECT_TRUE(Checks().empty());
}

// The track is bound to one component but Eval3 asks for three: exactly one check is raised and
// all outputs become 0 instead of keeping 5.
TEST_F(KeyChannelTest, AskingForMoreComponentsThanBoundIsACheckFailure) {
  SetKeys({{0, 1, kKeySmooth}});
  GenKeyTrack track(store_, 1, OBJECT, 0, kAttr);
  double v[3] = {5, 5, 5};
  track.Eval3(0, v);
  EXPECT_EQ(Checks().size(), 1u);
  EXPECT_EQ(v[0], 0.0);
  EXPECT_EQ(v[2], 0.0);
}

TEST_F(KeyChannelTest, SetKeyInsertsInOrderAndCarriesKeyTypes) {
  GenKeyTrack track(store_, 1, OBJECT, 0, kAttr);
  store_.SuppressUndo();
  // The first key takes the default element's type (linear).
  EXPECT_EQ(track.SetKey1(10, 1.0), 0);
  EXPECT_EQ(StoredKeys()[0].type, kKeyLinear);
  // SetKey1 supplies only component 0.
  EXPECT_EQ(StoredKeys()[0].v[1], 0.0);  // components not given are 0
  // Frame 0 lies before key 10, so it is inserted at index 0 and key 10 moves to index 1.
  EXPECT_EQ(track.SetKey1(0, 2.0), 0);   // before it
  // A key written before the first one also copies element 0's type: the default's.
  EXPECT_EQ(StoredKeys()[0].type, kKeyLinear);

  // Make key 10 smooth; a new key after it takes its type, a replaced key keeps its own.
  GenKey smooth = StoredKeys()[1];
  // This write bypasses the track, hence the Reload before its next SetKey sees the smooth type.
  smooth.type = kKeySmooth;
  store_.Set(DT_GENKEY, &smooth, sizeof(smooth), OBJECT, 0, kAttr, 1);
  track.Reload();
  // Frame 20 follows key 10, lands at index 2 and copies key 10's smooth type.
  EXPECT_EQ(track.SetKey1(20, 3.0), 2);
  EXPECT_EQ(StoredKeys()[2].type, kKeySmooth);
  // Frame 15 goes between 10 and 20, taking index 2 and pushing 20 to index 3; its type again
  // comes from key 10.
  EXPECT_EQ(track.SetKey1(15, 4.0), 2);
  EXPECT_EQ(StoredKeys()[2].type, kKeySmooth);
  // A key already on the frame is overwritten in place, so the count stays the same and the type
  // is kept.
  EXPECT_EQ(track.SetKey1(0, 5.0), 0);  // replaces: keeps linear
  EXPECT_EQ(StoredKeys()[0].type, kKeyLinear);
  const double three[3] = {6, 7, 8};
  EXPECT_EQ(track.SetKey3(15, three), 2);
  store_.EndUndoSuppress();

  EXPECT_EQ(StoredFrames(), (std::vector<int>{0, 10, 15, 20}));
  const GenKey k15 = StoredKeys()[2];
  EXPECT_EQ(k15.v[0], 6.0);
  EXPECT_EQ(k15.v[2], 8.0);
  EXPECT_EQ(track.count(), 4);
  // The track's own writes are visible without Reload.
  EXPECT_EQ(track.Eval1(0), 5.0);
  EXPECT_TRUE(Checks().empty());
}

TEST_F(KeyChannelTest, SetKeyMarksTheTablesStale) {
  SetKeys({{0, 0, kKeyLinear}, {10, 10, kKeyLinear}});
  GenKeyTrack track(store_, 1, OBJECT, 0, kAttr);
  // Once the tables exist, SetKey1 on the same track must invalidate them: key 10 becomes 30, so
  // frame 5 gives 15.
  EXPECT_DOUBLE_EQ(track.Eval1(5), 5.0);  // builds the tables
  store_.SuppressUndo();
  track.SetKey1(10, 30.0);
  store_.EndUndoSuppress();
  EXPECT_DOUBLE_EQ(track.Eval1(5), 15.0);
}

TEST_F(KeyChannelTest, DeleteKeysByFlags) {
  const std::vector<K> keys = {{2, 1, kKeySmooth}, {5, 2, kKeySmooth}, {9, 3, kKeySmooth}};
  struct Case {
    const char* what;
    int frame, flags;
    bool keep;
    std::vector<int> frames_left;
    int result;
  };
  // The flags pick all keys, keys at or after the frame, or only the key on the frame. With keep,
  // a list left empty gets one default key at frame 0 and the result is 1; otherwise 0. Frame -3
  // from the frame on removes all three, then keep adds one: {0}, 1. Frame 6 removes only 9.
  const Case cases[] = {
      {"8: every key", 5, kDeleteAllKeys, false, {}, 0},
      {"8 with keep: one default key at 0", 5, kDeleteAllKeys, true, {0}, 1},
      {"4: from the frame on", 5, kDeleteKeysFromFrame, false, {2}, 0},
      {"4: from between keys on", 6, kDeleteKeysFromFrame, true, {2, 5}, 0},
      {"4 before the first key: every key", 0, kDeleteKeysFromFrame, false, {}, 0},
      {"4 before the first key, keep", -3, kDeleteKeysFromFrame, true, {0}, 1},
      {"4 after the last key: none", 10, kDeleteKeysFromFrame, true, {2, 5, 9}, 0},
      {"0: the key on the frame", 9, 0, true, {2, 5}, 0},
      {"0: no key on the frame", 6, 0, true, {2, 5, 9}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetKeys(keys);
    GenKeyTrack track(store_, 1, OBJECT, 0, kAttr);
    store_.SuppressUndo();
    EXPECT_EQ(track.DeleteKeys(c.frame, c.flags, c.keep), c.result);
    store_.EndUndoSuppress();
    EXPECT_EQ(StoredFrames(), c.frames_left);
    // The track's count follows its own deletion without a reload.
    EXPECT_EQ(track.count(), int(c.frames_left.size()));
  }
  EXPECT_TRUE(Checks().empty());
}

TEST_F(KeyChannelTest, KeepOneRestoresTheDefaultElementAsAKey) {
  SetKeys({{4, 1, kKeySmooth}});
  GenKeyTrack track(store_, 3, OBJECT, 0, kAttr);
  store_.SuppressUndo();
  // Deleting the only key empties the list, so the default element is written as a key at frame 0,
  // not at the default's frame -1, with the default's type and components.
  EXPECT_EQ(track.DeleteKeys(4, 0, true), 1);
  store_.EndUndoSuppress();
  const std::vector<GenKey> left = StoredKeys();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].frame, 0);
  EXPECT_EQ(left[0].type, kDefault.type);
  EXPECT_EQ(left[0].v[1], kDefault.v[1]);

  // An empty list counts as emptied too.
  SetKeys({});
  track.Reload();
  store_.SuppressUndo();
  // No key sits at 7, yet the list ends empty, so keep still writes the default key and returns 1.
  EXPECT_EQ(track.DeleteKeys(7, 0, true), 1);
  store_.EndUndoSuppress();
  EXPECT_EQ(StoredFrames(), std::vector<int>{0});
}

TEST_F(KeyChannelTest, ChangesByOthersAreSeenOnlyAfterReload) {
  SetKeys({{0, 0, kKeyLinear}, {10, 10, kKeyLinear}});
  GenKeyTrack track(store_, 1, OBJECT, 0, kAttr);
  EXPECT_DOUBLE_EQ(track.Eval1(5), 5.0);
  // Another view adds a key; this one keeps its tables until reloaded.
  store_.SuppressUndo();
  // A separate track writes the key, so `track` keeps its old tables and count.
  GenKeyTrack(store_, 1, OBJECT, 0, kAttr).SetKey1(5, 40.0);
  store_.EndUndoSuppress();
  EXPECT_DOUBLE_EQ(track.Eval1(5), 5.0);
  EXPECT_EQ(track.count(), 2);
  ASSERT_NE(track.Reload(), nullptr);
  EXPECT_EQ(track.count(), 3);
  // The new key lies between 0 and 10, so it has index 1.
  EXPECT_EQ(track.keys()[1].frame, 5);
  EXPECT_DOUBLE_EQ(track.Eval1(5), 40.0);
  // The new key copies key 0's linear type, so frame 2 lies on the line from (0,0) to (5,40): 16.
  EXPECT_DOUBLE_EQ(track.Eval1(2), 16.0);
}

TEST_F(KeyChannelTest, WritesAreUndoable) {
  SetKeys({{0, 1, kKeySmooth}, {10, 2, kKeySmooth}});
  GenKeyTrack track(store_, 1, OBJECT, 0, kAttr);
  // All three writes form one undo step.
  store_.UndoBegin();
  track.SetKey1(5, 9.0);
  track.SetKey1(10, 3.0);
  // Removes key 0; keep has no effect because keys 5 and 10 remain.
  track.DeleteKeys(0, 0, true);
  store_.UndoAccept("Set keys");
  EXPECT_EQ(StoredFrames(), (std::vector<int>{5, 10}));

  // One Undo reverts the whole step, restoring key 0 and key 10's value 2.
  store_.Undo(0);
  EXPECT_EQ(StoredFrames(), (std::vector<int>{0, 10}));
  track.Reload();
  EXPECT_EQ(track.Eval1(10), 2.0);

  // Redo reapplies the whole step; the track reloads because the store changed behind it.
  store_.Redo();
  track.Reload();
  EXPECT_EQ(StoredFrames(), (std::vector<int>{5, 10}));
  EXPECT_EQ(track.Eval1(10), 3.0);
  EXPECT_TRUE(Checks().empty());
}

TEST_F(KeyChannelTest, ItemTrackWorksOnTheFourIndexPath) {
  // Item 1 of the phase item table, one component.
  GenKeyItemTrack item1(store_, 1, PHASE, 0, kItemAttr, 1);
  EXPECT_EQ(item1.Eval1(3), 7.0);  // the default element
  store_.SuppressUndo();
  EXPECT_EQ(item1.SetKey1(10, 10.0), 0);
  EXPECT_EQ(item1.SetKey1(0, 0.0), 0);
  store_.EndUndoSuppress();
  EXPECT_EQ(item1.count(), 2);
  // Both keys are linear, so frame 4 lies on the line from (0,0) to (10,10).
  EXPECT_DOUBLE_EQ(item1.Eval1(4), 4.0);  // both keys linear, like the default
  EXPECT_EQ(store_.GetCount(PHASE, 0, kItemAttr, 0), 0);  // the other item is untouched
  GenKeyItemTrack item0(store_, 1, PHASE, 0, kItemAttr, 0);
  EXPECT_EQ(item0.count(), 0);
  EXPECT_TRUE(Checks().empty());
}

}  // namespace
}  // namespace molt
