// Merging a stored preference tree into the defaults: what is copied, converted, asked,
// merged and upgraded, and what keeps its default.
#include "scene/pref_merge.h"

#include <gtest/gtest.h>

#include <memory>

#include "panels/room_text.h"
#include "scene/color_table.h"
#include "scene/pref_builder.h"
#include "scene/pref_defaults.h"
#include "scene/pref_numbers.h"
#include "scene/tests/pref_fixture.h"

namespace molt {
namespace {

class PrefMergeTest : public PrefTest {
 protected:
  // A stored tree as a release with `count` preferences wrote it: the defaults, cut short.
  static std::unique_ptr<SceneStore> StoredTree(int32_t count) {
    auto stored = std::make_unique<SceneStore>();
    FillPreferenceDefaults(*stored);
    stored->SuppressUndo();
    if (stored->GetCount() > count) stored->Delete(stored->GetCount() - count, count);
    stored->EndUndoSuppress();
    return stored;
  }
  static void PutNode(SceneStore& s, NodeHdr* node, int a0, int a1 = -1) {
    s.SuppressUndo();
    s.PutNode(node, a0, a1);
    s.EndUndoSuppress();
  }
  static std::string RoomNamed(const char* name, int32_t id, int32_t panel) {
    Room room;
    room.name.AssignText(name);
    room.id = id;
    room.panel = panel;
    return RoomText(room).Text();
  }
  static int32_t DefaultInt(int32_t n) { return FindPrefDefault(n)->int_value; }
  static int32_t DefaultColor(int32_t number) {
    for (const ColorTableRow& row : kColorTable)
      if (row.number == number) return row.color;
    return 0;
  }
};

// A file from a release that had 200 preferences, in code page 1252.
TEST_F(PrefMergeTest, OlderFileKeepsMatchingValuesAndGainsTheRest) {
  auto stored = StoredTree(200);
  SceneStore& r = *stored;
  PutInt(r, 500, PREF_UNDO_LIMIT);
  PutDbl(r, 30.0, PREF_PLATE);
  PutText(r, "Caf\xE9", PREF_DEFEXPORT);
  const double wrong_type = 0.0;  // was an int: the default stays
  PutNode(r, new Datum(DT_DBL, 8, &wrong_type), PREF_FULLSCN);
  PutText(r, "C:\\Sc\xE8nes\\shot\x96" "1.mtz", PREF_MRU, 0);
  PutText(r, "b.mtz", PREF_MRU, 1);
  PutText(r, "fbx", PREF_MRUEXP, 0);
  PutText(r, "D:\\Scenes", PREF_FOLDER, PREF_FOLDER_SCENE);
  PutText(r, "export list entry", 113, 0);
  // Rooms: a changed built-in room, a user room and a room whose number is no longer built in.
  r.SuppressUndo();
  r.Delete(r.GetCount(85), 85, 0);
  r.EndUndoSuppress();
  PutText(r, RoomNamed("My Lens", 5, 3).c_str(), 85, 0);
  PutText(r, RoomNamed("Mine", 0, 9).c_str(), 85, 1);
  PutText(r, RoomNamed("Gone", 99, 2).c_str(), 85, 2);
  // A shorter colour list with one colour of the user's.
  r.SuppressUndo();
  r.Delete(r.GetCount(PREF_COLOR) - 150, PREF_COLOR, 150);
  r.EndUndoSuppress();
  PutInt(r, 0x111111, PREF_COLOR, 10);
  ASSERT_EQ(r.GetCount(), 200);

  ui_.ScriptId(kIdNo);  // keep the old colours
  EXPECT_EQ(MergeStoredPreferences(std::move(stored)), 0);
  const SceneStore& f = *PrefStore();

  EXPECT_EQ(f.GetCount(), kPrefNumberLimit);
  EXPECT_EQ(Int(f, PREF_UNDO_LIMIT), 500);
  EXPECT_EQ(Dbl(f, PREF_PLATE), 30.0);
  EXPECT_EQ(Text(f, PREF_DEFEXPORT), "Caf\xC3\xA9");
  EXPECT_EQ(f.GetType(PREF_FULLSCN), DT_INT);
  EXPECT_EQ(Int(f, PREF_FULLSCN), 1);
  // 200 and up: defaults.
  EXPECT_EQ(Int(f, 347), 12);
  EXPECT_EQ(Text(f, 441), "23.976 24 25 29.97 30 59.94 50 60 119.88 239.76");
  EXPECT_EQ(Int(f, 460), 1);
  // String tables.
  EXPECT_EQ(f.GetCount(PREF_MRU), 2);
  EXPECT_EQ(Text(f, PREF_MRU, 0), "C:\\Sc\xC3\xA8nes\\shot\xE2\x80\x93" "1.mtz");
  EXPECT_EQ(Text(f, PREF_MRU, 1), "b.mtz");
  EXPECT_EQ(Text(f, PREF_MRUEXP, 0), "fbx");
  EXPECT_EQ(Text(f, 113, 0), "export list entry");
  EXPECT_EQ(Text(f, PREF_FOLDER, PREF_FOLDER_SCENE), "D:\\Scenes");
  EXPECT_EQ(Text(f, PREF_FOLDER, PREF_FOLDER_BATCHIN), File("BatchIn"));
  EXPECT_EQ(f.GetCount(319), 0);  // beyond the stored count
  // Rooms: number 5 replaced in place, the others after the built-in ones.
  const int32_t built_in = BuiltInRoomCount();
  ASSERT_EQ(f.GetCount(85), built_in + 2);
  EXPECT_EQ(Text(f, 85, 4), RoomNamed("My Lens", 5, 3));
  EXPECT_EQ(Text(f, 85, 3), RoomText(BuiltInRoom(3)).Text());
  EXPECT_EQ(Text(f, 85, built_in), RoomNamed("Mine", 0, 9));
  EXPECT_EQ(Text(f, 85, built_in + 1), RoomNamed("Gone", 99, 2));
  // Colours: the user's where the file had them, defaults beyond; the scheme is current.
  auto questions = Asked("message");
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].caption, kColorSchemeQuestionTitle);
  EXPECT_EQ(questions[0].text, kColorSchemeQuestion);
  EXPECT_EQ(questions[0].style, kMbYesNo | kMbIconQuestion);
  EXPECT_EQ(Int(f, PREF_COLOR, 10), 0x111111);
  EXPECT_EQ(Int(f, PREF_COLOR, 88), 0x303030);
  EXPECT_EQ(Int(f, PREF_COLOR, 325), DefaultColor(325));
  EXPECT_EQ(f.GetCount(PREF_COLOR), kColorNumberCount);
  EXPECT_EQ(Int(f, 271), 2);
  // Upgrades of files this old.
  EXPECT_EQ(Int(f, PREF_TAFFY), DefaultInt(PREF_TAFFY) | 0x1000);
  EXPECT_EQ(Int(f, 261), 4);
  EXPECT_EQ(f.SuppressCount(), 0);
  EXPECT_EQ(f.Undos().Count(), 0);
  EXPECT_TRUE(Asked("assert").empty());
}

TEST_F(PrefMergeTest, AcceptingTheNewColourSchemeKeepsTheDefaultColours) {
  auto stored = StoredTree(kPrefNumberLimit);
  PutInt(*stored, 1, 271);
  PutInt(*stored, 0x111111, PREF_COLOR, 10);
  ui_.ScriptId(kIdYes);
  MergeStoredPreferences(std::move(stored));
  EXPECT_EQ(Asked("message").size(), 1u);
  EXPECT_EQ(Int(*PrefStore(), PREF_COLOR, 10), DefaultColor(10));
  EXPECT_EQ(Int(*PrefStore(), 271), 2);
}

TEST_F(PrefMergeTest, CurrentSchemeCopiesColoursWithoutAsking) {
  for (int32_t scheme : {2, 3}) {
    SCOPED_TRACE(scheme);
    auto stored = StoredTree(kPrefNumberLimit);
    PutInt(*stored, scheme, 271);
    PutInt(*stored, 0x222222, PREF_COLOR, 9);
    MergeStoredPreferences(std::move(stored));
    EXPECT_TRUE(Asked("message").empty());
    EXPECT_EQ(Int(*PrefStore(), PREF_COLOR, 9), 0x222222);
    EXPECT_EQ(Int(*PrefStore(), 271), scheme);  // a newer scheme is kept as it is
  }
}

TEST_F(PrefMergeTest, Utf8FilesAreNotConvertedAgain) {
  auto stored = StoredTree(kPrefNumberLimit);
  PutText(*stored, "Caf\xC3\xA9", PREF_DEFEXPORT);
  MergeStoredPreferences(std::move(stored));
  EXPECT_EQ(Text(*PrefStore(), PREF_DEFEXPORT), "Caf\xC3\xA9");

  stored = StoredTree(kPrefNumberLimit);
  PutText(*stored, "Caf\xE9", PREF_DEFEXPORT);
  PutInt(*stored, 0, 460);  // marked as code page 1252
  MergeStoredPreferences(std::move(stored));
  EXPECT_EQ(Text(*PrefStore(), PREF_DEFEXPORT), "Caf\xC3\xA9");
}

TEST_F(PrefMergeTest, IdMapChoicesOfOlderFilesAreShifted) {
  const struct {
    int32_t stored, merged;
  } cases[] = {{0, 3}, {1, 4}, {2, 5}, {3, 3}, {5, 5}};
  for (const auto& c : cases) {
    auto stored = StoredTree(kPrefNumberLimit);
    PutInt(*stored, c.stored, 261);
    MergeStoredPreferences(std::move(stored));
    EXPECT_EQ(Int(*PrefStore(), 261), c.merged) << c.stored;
    // A current file does not gain the display flag of older ones.
    EXPECT_EQ(Int(*PrefStore(), PREF_TAFFY), DefaultInt(PREF_TAFFY));
  }
}

// Damaged entries are passed over without a failed check (start-up keeps such a file aside
// before it comes to a merge; see StoredPreferencesDamage).
TEST_F(PrefMergeTest, DamagedEntriesKeepTheirDefaults) {
  auto stored = StoredTree(kPrefNumberLimit);
  SceneStore& r = *stored;
  const int16_t short_int = 5;  // an int datum of two bytes
  PutNode(r, new Datum(DT_INT, 2, &short_int), PREF_UNDO_LIMIT);
  const int32_t not_a_list = 7;  // the colour list replaced by a datum
  PutNode(r, new Datum(DT_INT, 4, &not_a_list), PREF_COLOR);
  PutNode(r, new Datum(DT_INT, 4, &not_a_list), PREF_MRUEXP);  // a table replaced by a datum
  const int32_t zero = 0;
  PutNode(r, new ListHdr(DT_INT, &zero, 4), 331);  // a table replaced by a list
  PutNode(r, new ListHdr(DT_INT, &zero, 4), 85);
  PutText(r, "kept", PREF_MRU, 0);
  MergeStoredPreferences(std::move(stored));
  const SceneStore& f = *PrefStore();
  EXPECT_EQ(Int(f, PREF_UNDO_LIMIT), 200);
  EXPECT_EQ(Int(f, PREF_COLOR, 9), DefaultColor(9));
  EXPECT_EQ(f.GetType(PREF_MRUEXP), DT_NOD);
  EXPECT_EQ(f.GetType(331), DT_NOD);
  EXPECT_EQ(f.GetCount(85), BuiltInRoomCount());
  EXPECT_EQ(Text(f, PREF_MRU, 0), "kept");
  EXPECT_TRUE(Asked("assert").empty());
}

TEST_F(PrefMergeTest, DamageIsToldFromOlderAndNewerFiles) {
  EXPECT_EQ(std::string(StoredPreferencesDamage(*StoredTree(kPrefNumberLimit)).Text()), "");
  EXPECT_EQ(std::string(StoredPreferencesDamage(*StoredTree(200)).Text()), "");
  auto newer = StoredTree(kPrefNumberLimit);
  PutInt(*newer, 5, kPrefNumberLimit + 20);  // a preference of a later release
  const double changed_type = 1.5;          // a release that changed a preference's type
  PutNode(*newer, new Datum(DT_DBL, 8, &changed_type), PREF_UNDO_LIMIT);
  PutNode(*newer, new Datum(DT_INT, 4, &changed_type), PREF_DEFEXPORT);
  EXPECT_EQ(std::string(StoredPreferencesDamage(*newer).Text()), "");

  const int16_t short_int = 5;
  const int32_t four = 4;
  const int32_t zero = 0;
  struct Case {
    int32_t number;
    NodeHdr* node;
    const char* why;
  };
  const Case cases[] = {
      {PREF_UNDO_LIMIT, new Datum(DT_INT, 2, &short_int), "preference 24 holds 2 bytes"},
      {PREF_PLATE, new Datum(DT_DBL, 4, &four), "preference 5 holds 4 bytes"},
      {PREF_MRU, new Datum(DT_STR, 2, "x"), "preference 8 is not a table"},
      {85, new ListHdr(DT_INT, &zero, 4), "preference 85 is not a table"},
      {PREF_FOLDER, new Datum(DT_INT, 4, &four), "preference 15 is not a table"},
      {PREF_COLOR, new NodeTab, "preference 0 is not a list of colours"},
      {PREF_COLOR, new ListHdr(DT_DBL, &changed_type, 8), "preference 0 is not a list of colours"},
  };
  for (const Case& c : cases) {
    auto stored = StoredTree(kPrefNumberLimit);
    PutNode(*stored, c.node, c.number);
    EXPECT_EQ(std::string(StoredPreferencesDamage(*stored).Text()), c.why);
  }
  auto folders_as_list = StoredTree(kPrefNumberLimit);
  PutNode(*folders_as_list, new ListHdr(DT_INT, &zero, 4), PREF_FOLDER);
  EXPECT_EQ(std::string(StoredPreferencesDamage(*folders_as_list).Text()), "");
  EXPECT_TRUE(Asked("assert").empty());
}

// Texts converted from code page 1252 are marked as UTF-8, so that the next start does not
// convert them again.
TEST_F(PrefMergeTest, ConvertedTextsAreMarkedAsUtf8) {
  auto stored = StoredTree(kPrefNumberLimit);
  PutText(*stored, "h\xE9", PREF_DEFEXPORT);
  PutInt(*stored, 0, 460);
  MergeStoredPreferences(std::move(stored));
  EXPECT_EQ(Text(*PrefStore(), PREF_DEFEXPORT), "h\xC3\xA9");
  EXPECT_EQ(Int(*PrefStore(), 460), 1);
  // The next start reads what this one wrote.
  ASSERT_EQ(PrefStore()->WriteFile(PrefsFile().c_str()), 1);
  auto again = std::make_unique<SceneStore>();
  ASSERT_EQ(again->ReadFile(PrefsFile().c_str()), 1);
  MergeStoredPreferences(std::move(again));
  EXPECT_EQ(Text(*PrefStore(), PREF_DEFEXPORT), "h\xC3\xA9");
}

// Each room text is read a bounded number of times, however many rooms the file holds (a file
// with thousands of extra rooms once took many seconds to start).
TEST_F(PrefMergeTest, ManyStoredRoomsMergeInLinearTime) {
  constexpr int32_t kRooms = 3000;
  auto stored = StoredTree(kPrefNumberLimit);
  stored->SuppressUndo();
  for (int32_t i = 0; i < kRooms; ++i) {
    // Numbers not built in, each new; every tenth repeats the one before it.
    const int32_t id = 1000 + i - (i % 10 == 9 ? 1 : 0);
    SetStoreText(*stored, RoomNamed("room", id, 0).c_str(), 85, BuiltInRoomCount() + i);
  }
  stored->EndUndoSuppress();
  const int64_t before = RoomTextsParsed();
  MergeStoredPreferences(std::move(stored));
  const int64_t parsed = RoomTextsParsed() - before;
  const int32_t texts = 2 * (BuiltInRoomCount() + kRooms);
  EXPECT_LE(parsed, 2 * texts);
  // The rooms of a repeated number replaced the one stored just before them.
  EXPECT_EQ(PrefStore()->GetCount(85), BuiltInRoomCount() + kRooms - kRooms / 10);
}

TEST_F(PrefMergeTest, PresetFoldersKeptAsAListKeepTheirDefaults) {
  auto stored = StoredTree(kPrefNumberLimit);
  const int32_t zero = 0;
  PutNode(*stored, new ListHdr(DT_INT, &zero, 4), PREF_FOLDER);
  MergeStoredPreferences(std::move(stored));
  EXPECT_EQ(Text(*PrefStore(), PREF_FOLDER, PREF_FOLDER_EXPORT), File("ExportOut"));
  EXPECT_TRUE(Asked("assert").empty());
}

}  // namespace
}  // namespace molt
