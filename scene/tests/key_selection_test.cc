/*
 * Tests key selections: each is a DT_KEYSELECT datum in a SCENE_KEYSEL slot, five key words
 * followed by the selected frames coded in runs. The coding tests encode, decode and order keys
 * without a scene. The fixture tests select and clear frames through axs_ and read the stored
 * words back, applying changes under SuppressUndo or inside an undo hold. Entries stay sorted by
 * key, so a lookup reports either the matching slot or the slot where the key would be inserted.
 */
#include "scene/key_selection.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "scene/tests/scene_fixture.h"

namespace molt {
namespace {

Tab<int32_t> TabOf(const std::vector<int32_t>& values) {
  Tab<int32_t> tab;
  for (int32_t v : values) tab.Append(v);
  return tab;
}
std::vector<int32_t> VecOf(const Tab<int32_t>& tab) {
  return std::vector<int32_t>(tab.begin(), tab.end());
}

// A frame followed by consecutive frames is coded as that frame and then the negated value one
// past the run's end, so 3,4,5 becomes 3,-6; a lone frame stays as it is.
TEST(KeySelectionCodingTest, FramesAreCodedInRuns) {
  const ChannelKey key{2, 7, -1, 255, 1};
  struct Case {
    std::vector<int32_t> frames, coded;
  };
  const Case cases[] = {
      {{3, 4, 5, 9}, {3, -6, 9}},
      {{7}, {7}},
      {{10, 11}, {10, -12}},
      {{0, 1, 2}, {0, -3}},
      {{0, 2, 4, 5, 6, 8}, {0, 2, 4, -7, 8}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    Tab<int32_t> words;
    EncodeKeySelection(key, TabOf(c.frames), &words);
    std::vector<int32_t> expected = {2, 7, -1, 255, 1};
    expected.insert(expected.end(), c.coded.begin(), c.coded.end());
    EXPECT_EQ(VecOf(words), expected);

    ChannelKey back{};
    Tab<int32_t> frames;
    // The stale 99 shows that decoding replaces the frame list rather than appending to it.
    frames.Append(99);
    DecodeKeySelection(words.Data(), words.Count(), &back, &frames);
    EXPECT_EQ(CompareChannelKeys(back, key), 0);
    EXPECT_EQ(back.code, 255);
    EXPECT_EQ(VecOf(frames), c.frames);
  }
}

// Damaged entries (from a damaged scene file) decode to what the coding can mean: ascending
// frames, each codable again, and no more than kMaxKeySelectionFrames of them.
TEST(KeySelectionCodingTest, DamagedEntriesDecodeWithinBounds) {
  struct Case {
    const char* name;
    std::vector<int32_t> words;  // after the key
    std::vector<int32_t> first;  // the first frames decoded
    int32_t count;               // how many frames in all
  };
  // A run word extends the previous frame up to one below its negated value, and a leading run
  // starts at 0. A frame not above the last kept frame is dropped: in the out-of-order case 3 and
  // the second 5 go, -9 adds 8, and the later 8 goes. In the last case INT32_MAX itself is not
  // kept.
  const Case cases[] = {
      {"a run of two billion frames", {0, -INT32_MAX}, {0, 1, 2}, kMaxKeySelectionFrames},
      {"the most negative word", {10, -5, 12, INT32_MIN}, {10, 12, 13}, kMaxKeySelectionFrames},
      {"a run as the first word", {-4}, {0, 1, 2, 3}, 4},
      {"a run that ends before the last frame", {10, -5}, {10}, 1},
      {"frames out of order and repeated", {5, 3, 5, 7, -9, 8, 9}, {5, 7, 8, 9}, 4},
      {"frames at the top of the range", {INT32_MAX - 2, -INT32_MAX, INT32_MAX},
       {INT32_MAX - 2, INT32_MAX - 1}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> words = {1, 2, 3, 4, 5};
    words.insert(words.end(), c.words.begin(), c.words.end());
    ChannelKey key{};
    Tab<int32_t> frames;
    DecodeKeySelection(words.data(), static_cast<int32_t>(words.size()), &key, &frames);
    EXPECT_EQ(key.sub, 5);
    ASSERT_EQ(frames.Count(), c.count);
    for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(frames[i], c.first[i]);
    for (int32_t i = 1; i < frames.Count(); ++i) ASSERT_GT(frames[i], frames[i - 1]);
    // Only results of at most 1000 frames go through the re-encoding round trip.
    if (frames.Count() > 1000) continue;
    // What was decoded codes and decodes again unchanged.
    Tab<int32_t> again, back;
    EncodeKeySelection(key, frames, &again);
    DecodeKeySelection(again.Data(), again.Count(), &key, &back);
    EXPECT_EQ(VecOf(back), VecOf(frames));
  }
  // With three words, the key's first field still takes the first word, code stays 0 and no frames
  // result.
  const int32_t short_entry[3] = {4, 5, 6};  // not even a whole key
  ChannelKey key{};
  Tab<int32_t> frames;
  DecodeKeySelection(short_entry, 3, &key, &frames);
  EXPECT_EQ(key.table, 4);
  EXPECT_EQ(key.code, 0);
  EXPECT_EQ(frames.Count(), 0);
}

TEST(KeySelectionCodingTest, KeyOrder) {
  struct Case {
    ChannelKey a, b;
    int cmp;
  };
  // Fields compare in order; when the third field is -1 in both keys, code is skipped and sub
  // decides. A shared -1 first field makes the fourth case equal even though the middle fields
  // differ.
  const Case cases[] = {
      {{1, 0, -1, 0, 5}, {1, 0, -1, 9, 5}, 0},   // code not compared after a shared -1
      {{1, 0, -1, 9, 5}, {1, 0, -1, 7, 6}, -1},  // ... so sub decides
      {{1, 0, 3, 9, 5}, {1, 0, 3, 7, 6}, 1},     // a used item: the code decides
      {{-1, 4, 4, 4, 0}, {-1, 5, 5, 5, 0}, 0},
      {{1, 2, 3, 4, 5}, {2, 0, 0, 0, 0}, -1},
      {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, 0},
      {{1, -1, 3, 4, 5}, {1, 0, 3, 4, 5}, -1},  // differing negatives still order
      {{1, 2, 3, 4, -7}, {1, 2, 3, 4, 5}, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareChannelKeys(c.a, c.b), c.cmp);
    // Swapping the operands must negate each result.
    EXPECT_EQ(CompareChannelKeys(c.b, c.a), -c.cmp);
  }
}

class KeySelectionTest : public SceneFixture {
 protected:
  // The datum length is in bytes, four to a word; a missing datum gives an empty vector.
  std::vector<int32_t> Words(int slot) {
    const int32_t len = scene_.GetLen(SCENE, SCENE_KEYSEL, slot);
    const auto* p = static_cast<const int32_t*>(
        scene_.DatumPtr(DT_KEYSELECT, len, SCENE, SCENE_KEYSEL, slot));
    return p ? std::vector<int32_t>(p, p + len / 4) : std::vector<int32_t>();
  }
  // The words after the key.
  std::vector<int32_t> Coded(int slot) {
    std::vector<int32_t> words = Words(slot);
    return std::vector<int32_t>(words.begin() + 5, words.end());
  }
  int Entries() { return scene_.GetCount(SCENE, SCENE_KEYSEL); }
  // Under SuppressUndo each change applies at once and its record is discarded, so no hold is
  // needed.
  void Select(const ChannelKey& key, const std::vector<int32_t>& frames, int add) {
    scene_.SuppressUndo();
    axs_.SelectKeys(key, TabOf(frames), add);
    scene_.EndUndoSuppress();
  }
  // Channel keys of every entry, in slot order.
  std::vector<int32_t> Subs() {
    std::vector<int32_t> subs;
    // Word 4 of each entry is the key's sub, the only field that differs between the keys of the
    // sorting test.
    for (int i = 0; i < Entries(); ++i) subs.push_back(Words(i)[4]);
    return subs;
  }
};

TEST_F(KeySelectionTest, AddingAndRemovingFrames) {
  const ChannelKey key{3, 0, -1, 255, 2};
  struct Case {
    std::vector<int32_t> frames;
    int add;
    std::vector<int32_t> coded;
  };
  // Every case starts from frames 3,4,5,9; adding 6 joins the run (3,-7,9), and adding 1,2,10,11
  // makes two runs.
  const Case cases[] = {
      {{6}, 1, {3, -7, 9}},
      {{4}, 0, {3, 5, 9}},
      {{4, 5, 9}, 1, {3, -6, 9}},     // already selected: kept once
      {{1, 2, 10, 11}, 1, {1, -6, 9, -12}},
      {{2, 3, 4, 6}, 0, {5, 9}},      // frames not selected are ignored
      {{}, 0, {3, -6, 9}},
  };
  for (const Case& c : cases) {
    Select(key, {3, 4, 5, 9}, 1);
    ASSERT_EQ(Entries(), 1);
    EXPECT_EQ(Coded(0), (std::vector<int32_t>{3, -6, 9}));
    Select(key, c.frames, c.add);
    ASSERT_EQ(Entries(), 1);
    EXPECT_EQ(Coded(0), c.coded);
    EXPECT_EQ(Words(0)[3], 255);
    scene_.SuppressUndo();
    axs_.ClearKeySelection();
    scene_.EndUndoSuppress();
  }
  EXPECT_TRUE(checks_.Take().empty());
}

TEST_F(KeySelectionTest, RemovingTheLastFramesDeletesTheEntry) {
  const ChannelKey key{2, 1, -1, 0, 0};
  Select(key, {10, 11}, 1);
  EXPECT_EQ(Coded(0), (std::vector<int32_t>{10, -12}));
  // Removing every selected frame, even with frames that were never selected, deletes the entry
  // instead of leaving a key-only one.
  Select(key, {9, 10, 11, 12}, 0);
  EXPECT_EQ(Entries(), 0);

  // Removing from a channel without an entry changes nothing and records nothing.
  scene_.UndoBegin();
  axs_.SelectKeys(key, TabOf({1, 2}), 0);
  EXPECT_EQ(scene_.Pending().Count(), 0);
  scene_.UndoCancel();
  EXPECT_EQ(Entries(), 0);
  EXPECT_TRUE(checks_.Take().empty());
}

TEST_F(KeySelectionTest, AnEmptyAddCreatesAKeyOnlyEntry) {
  const ChannelKey key{1, 0, -1, 3, 0};
  Select(key, {}, 1);
  // Adding no frames still creates the entry, five key words with nothing coded, and
  // FindKeySelection finds it with an empty frame list.
  ASSERT_EQ(Entries(), 1);
  EXPECT_EQ(Words(0), (std::vector<int32_t>{1, 0, -1, 3, 0}));
  Tab<int32_t> frames;
  int32_t index = -1;
  EXPECT_EQ(axs_.FindKeySelection(key, &frames, &index), 1);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(frames.Count(), 0);
}

TEST_F(KeySelectionTest, EntriesStaySortedAndAreFoundByBinarySearch) {
  // Entries are inserted in scrambled order at their sorted places.
  for (int32_t sub : {50, 10, 40, 20, 30, 60, 0}) Select({2, 0, -1, 1, sub}, {sub + 1}, 1);
  EXPECT_EQ(Subs(), (std::vector<int32_t>{0, 10, 20, 30, 40, 50, 60}));

  // Every hit and every miss, for every table size from empty to seven entries.
  for (int n = 7; n >= 0; --n) {
    SCOPED_TRACE(n);
    for (int32_t query = -5; query <= 75; query += 5) {
      Tab<int32_t> frames;
      frames.Append(-99);
      int32_t index = -1;
      const int found = axs_.FindKeySelection({2, 0, -1, 1, query}, &frames, &index);
      // A hit needs a multiple of 10 below 10n. The expected index is the first entry whose sub is
      // at least the query: for example, query 25 with seven entries gives 3.
      const bool present = query % 10 == 0 && query >= 0 && query < 10 * n;
      EXPECT_EQ(found, present ? 1 : 0) << query;
      int32_t expected = 0;  // the first entry with a larger key
      while (expected < n && 10 * expected < query) ++expected;
      EXPECT_EQ(index, expected) << query;
      EXPECT_EQ(VecOf(frames), present ? std::vector<int32_t>{query + 1} : std::vector<int32_t>{});
    }
    // Removing the last entry's only frame deletes that entry, which shrinks the table for the
    // next pass.
    if (n > 0) Select({2, 0, -1, 1, 10 * (n - 1)}, {10 * (n - 1) + 1}, 0);  // drop the last
  }
  // The index may be left out.
  Tab<int32_t> frames;
  EXPECT_EQ(axs_.FindKeySelection({2, 0, -1, 1, 0}, &frames, nullptr), 0);
  EXPECT_TRUE(checks_.Take().empty());
}

TEST_F(KeySelectionTest, ReadAndWriteBySlot) {
  scene_.SuppressUndo();
  scene_.Insert(2, SCENE, SCENE_KEYSEL, 0);
  axs_.WriteKeySelection(1, {4, 2, 1, 7, 3}, TabOf({0, 1, 2, 5}));
  scene_.EndUndoSuppress();
  // Frames 0,1,2,5 are coded as 0,-3,5 after the key.
  EXPECT_EQ(Words(1), (std::vector<int32_t>{4, 2, 1, 7, 3, 0, -3, 5}));
  ChannelKey key{};
  Tab<int32_t> frames;
  axs_.ReadKeySelection(1, &key, &frames);
  EXPECT_EQ(key.table, 4);
  EXPECT_EQ(key.item, 1);
  EXPECT_EQ(key.sub, 3);
  EXPECT_EQ(VecOf(frames), (std::vector<int32_t>{0, 1, 2, 5}));
}

TEST_F(KeySelectionTest, ChangesAreUndoable) {
  const ChannelKey a{2, 0, -1, 1, 0}, b{2, 1, -1, 1, 0};
  Select(a, {1, 2}, 1);
  // Both SelectKeys calls in one hold form a single unit, so one Undo takes both back.
  scene_.UndoBegin();
  axs_.SelectKeys(a, TabOf({3}), 1);
  axs_.SelectKeys(b, TabOf({5}), 1);
  scene_.UndoAccept("Select keys");
  EXPECT_EQ(Entries(), 2);
  EXPECT_EQ(Coded(0), (std::vector<int32_t>{1, -4}));

  scene_.UndoBegin();
  axs_.ClearKeySelection();
  scene_.UndoAccept("Clear key selection");
  EXPECT_EQ(Entries(), 0);

  scene_.Undo(0);
  EXPECT_EQ(Entries(), 2);
  scene_.Undo(0);
  // The second Undo returns to key a alone with frames 1,2, coded 1,-3.
  ASSERT_EQ(Entries(), 1);
  EXPECT_EQ(Coded(0), (std::vector<int32_t>{1, -3}));
  scene_.Redo();
  EXPECT_EQ(Entries(), 2);
  // b's second field, 1, sorts it after a, so its entry is slot 1.
  EXPECT_EQ(Coded(1), std::vector<int32_t>{5});

  // Clearing an empty selection records nothing.
  scene_.Redo();
  // The Redo just before reapplied the clear, so this hold starts with no entries.
  scene_.UndoBegin();
  axs_.ClearKeySelection();
  EXPECT_EQ(scene_.Pending().Count(), 0);
  scene_.UndoCancel();
  EXPECT_TRUE(checks_.Take().empty());
}

}  // namespace
}  // namespace molt
