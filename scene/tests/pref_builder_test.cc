// The store of factory defaults: every number with its type and value, the values computed
// from the screen and the build, the tables, the colours, the preset folders and the rooms.
#include "scene/pref_builder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>

#include "panels/room_text.h"
#include "scene/color_table.h"
#include "scene/pref_defaults.h"
#include "scene/pref_globals.h"
#include "scene/pref_numbers.h"
#include "scene/tests/pref_fixture.h"

namespace molt {
namespace {

using PrefBuilderTest = PrefTest;

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST_F(PrefBuilderTest, EveryNumberHoldsItsDefaultWithoutUndo) {
  BuildPreferenceDefaults();
  const SceneStore& s = *PrefStore();
  EXPECT_EQ(s.GetCount(), kPrefNumberLimit);
  int32_t set = 0;
  for (int32_t n = 0; n < kPrefNumberLimit; ++n) {
    const PrefDefault* d = FindPrefDefault(n);
    SCOPED_TRACE(n);
    if (!d) {
      EXPECT_EQ(s.GetSafeType(n), DT_NUL);  // 9, 10, 117 to 176, 240, 242, 243
      continue;
    }
    ++set;
    EXPECT_EQ(s.GetSafeType(n), d->type);
    // 116 (maxcache) 0 asks for a value chosen by the memory size, which the build puts in.
    if (d->fill != PrefFill::kValue || n == 116) continue;
    switch (d->type) {
      case DT_INT: EXPECT_EQ(Int(s, n), d->int_value); break;
      case DT_DBL: EXPECT_EQ(Dbl(s, n), d->double_value); break;
      case DT_STR: EXPECT_EQ(Text(s, n), d->text); break;
    }
  }
  EXPECT_EQ(set, kPrefDefaultCount);
  // Spot checks against the design's own figures.
  EXPECT_EQ(Int(s, PREF_UNDO_LIMIT), 200);
  EXPECT_EQ(Dbl(s, 220), std::acos(-1.0) / 180);
  EXPECT_EQ(Dbl(s, 401), static_cast<double>(0.07f));
  EXPECT_EQ(Text(s, 179), "C:\\python27\\python.exe");
  EXPECT_EQ(Text(s, 182), "");
  EXPECT_EQ(Int(s, 460), 1);
  EXPECT_EQ(Int(s, 271), 2);
  // The clean-up settings through their own routine, with their own types.
  EXPECT_EQ(Dbl(s, 277), 2.0);
  EXPECT_EQ(Dbl(s, 278), 0.3);
  EXPECT_EQ(Dbl(s, 279), 2.0);
  EXPECT_EQ(Int(s, 280), 6);
  EXPECT_EQ(Dbl(s, 281), 5.0);
  EXPECT_EQ(Int(s, 282), -326);
  EXPECT_EQ(Int(s, 283), 0);
  EXPECT_EQ(Int(s, 477), 10 * kProgramBuildNumber);
  // Empty string tables.
  for (int32_t table : {8, 33, 113, 319, 331}) EXPECT_EQ(s.GetCount(table), 0) << table;
  EXPECT_EQ(s.Undos().Count(), 0);
  EXPECT_EQ(s.Pending().Count(), 0);
  EXPECT_EQ(s.SuppressCount(), 0);
  EXPECT_TRUE(Asked("assert").empty());
}

TEST_F(PrefBuilderTest, ScreenWidthDefaults) {
  struct Case {
    int32_t width, thicker, thicker_2x, handle, slop, hitline;
  };
  const Case cases[] = {
      {1300, 0, 1, 2, 2, 4}, {1301, 2, 2, 2, 2, 4}, {2999, 2, 2, 2, 2, 4}, {3000, 2, 2, 3, 3, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    SetPrimaryScreenWidth(c.width);
    BuildPreferenceDefaults();
    const SceneStore& s = *PrefStore();
    EXPECT_EQ(Int(s, 30), c.thicker);
    EXPECT_EQ(Int(s, 456), c.thicker_2x);
    EXPECT_EQ(Int(s, 340), c.handle);
    EXPECT_EQ(Int(s, 362), c.slop);
    EXPECT_EQ(Int(s, 363), c.hitline);
    EXPECT_EQ(Cached().hitline_tol.load(), c.hitline);  // the cached copy follows
  }
}

TEST_F(PrefBuilderTest, ColourListHoldsTheTableAndBlackElsewhere) {
  BuildPreferenceDefaults();
  const SceneStore& s = *PrefStore();
  ASSERT_EQ(s.GetType(PREF_COLOR), DT_LIS);
  EXPECT_EQ(s.GetCount(PREF_COLOR), kColorNumberCount);
  for (const ColorTableRow& row : kColorTable) EXPECT_EQ(Int(s, 0, row.number), row.color);
  EXPECT_EQ(Int(s, 0, 52), 0);   // a number without a row
  EXPECT_EQ(Int(s, 0, 406), 0);  // past the end: the default element
  EXPECT_EQ(Int(s, 0, 88), 0x303030);
  EXPECT_EQ(Int(s, 0, 9), 0x0000C8);
}

TEST_F(PrefBuilderTest, PresetFoldersAreUserFolderPathsAndTwoAreCreated) {
  BuildPreferenceDefaults();
  const SceneStore& s = *PrefStore();
  ASSERT_EQ(s.GetCount(PREF_FOLDER), kPrefFolderKindCount);
  EXPECT_EQ(Text(s, PREF_FOLDER, PREF_FOLDER_BATCHIN), File("BatchIn"));
  EXPECT_EQ(Text(s, PREF_FOLDER, PREF_FOLDER_IMAGE), "");
  EXPECT_EQ(Text(s, PREF_FOLDER, PREF_FOLDER_ANNSTORE), File("SubImage Upload"));
  EXPECT_EQ(Text(s, PREF_FOLDER, PREF_FOLDER_PREPSETLIB), File("PrepSetLibrary"));
  EXPECT_TRUE(IsFolder(File("MeshDeDupe")));
  EXPECT_TRUE(IsFolder(File("PrepSetLibrary")));
  EXPECT_FALSE(IsFolder(File("BatchIn")));  // only named, not made
  EXPECT_STREQ(PrefFolderName(PREF_FOLDER_MESHDDAREA).Text(), "Mesh DeDuplication");
  EXPECT_STREQ(PrefFolderDefaultPath(PREF_FOLDER_EXPORT).Text(), File("ExportOut").c_str());
  EXPECT_STREQ(PrefFolderName(kPrefFolderKindCount).Text(), "");
  EXPECT_STREQ(PrefFolderName(-1).Text(), "");
}

TEST_F(PrefBuilderTest, RoomTableHoldsTheBuiltInRooms) {
  BuildPreferenceDefaults();
  const SceneStore& s = *PrefStore();
  ASSERT_EQ(s.GetCount(85), BuiltInRoomCount());
  for (int32_t i = 0; i < BuiltInRoomCount(); ++i) {
    EXPECT_EQ(Text(s, 85, i), RoomText(BuiltInRoom(i)).Text());
  }
  // Refilling replaces whatever the table held.
  PutText(*PrefStore(), "x", 85, 20);
  StoreBuiltInRoomsInPrefs(*PrefStore());
  EXPECT_EQ(s.GetCount(85), BuiltInRoomCount());
}

// A scratch record that tells when the node holding it is freed.
class Sentinel : public NodeScratch {
 public:
  explicit Sentinel(bool* freed) : NodeScratch(0x53454E54, 0), freed_(freed) {}
  ~Sentinel() override { *freed_ = true; }
  NodeScratch* Clone() const override { return new Sentinel(freed_); }

 private:
  bool* freed_;
};

TEST_F(PrefBuilderTest, BuildingAgainReplacesAndFreesTheStore) {
  BuildPreferenceDefaults();
  bool freed = false;
  PrefStore()->AttachScratch(new Sentinel(&freed));
  SetPrefInt(PREF_UNDO_LIMIT, 7);
  BuildPreferenceDefaults();
  EXPECT_TRUE(freed);
  EXPECT_EQ(PrefInt(PREF_UNDO_LIMIT), 200);
}

TEST_F(PrefBuilderTest, WithoutAUserFolderNoFolderIsPreset) {
  SetUserFolder("");
  BuildPreferenceDefaults();
  for (int32_t kind = 0; kind < kPrefFolderKindCount; ++kind) {
    EXPECT_EQ(Text(*PrefStore(), PREF_FOLDER, kind), "") << kind;
  }
}

}  // namespace
}  // namespace molt
