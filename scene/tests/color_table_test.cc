// The colour table's data, the colour of a number and the float copy for OpenGL drawing.
#include "scene/color_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "scene/pref_builder.h"
#include "scene/pref_numbers.h"
#include "scene/tests/pref_fixture.h"

namespace molt {
namespace {

using ColorTableTest = PrefTest;

// Each row number must be unique, lie between 0 and kColorNumberCount-1 and be absent from no_row,
// and each colour must fit in the low 24 bits.
TEST(ColorTableDataTest, RowsCoverEveryNumberButTheUnusedOnes) {
  const std::set<int32_t> no_row = {52,  54,  72,  110, 120, 195, 196, 197, 198,
                                    269, 270, 271, 272, 273, 285, 338, 388, 389};
  std::set<int32_t> numbers;
  for (const ColorTableRow& row : kColorTable) {
    EXPECT_TRUE(numbers.insert(row.number).second) << row.number;
    EXPECT_GE(row.number, 0);
    EXPECT_LT(row.number, kColorNumberCount);
    EXPECT_EQ(row.color & ~0xFFFFFF, 0) << row.name;
    EXPECT_FALSE(no_row.count(row.number)) << row.number;
  }
  // Rows and no_row are disjoint and each row number is distinct, so equal totals mean every
  // number below kColorNumberCount is accounted for exactly once.
  EXPECT_EQ(numbers.size() + no_row.size(), static_cast<size_t>(kColorNumberCount));
  // The first rows in the dialog's order, and colours the look rests on.
  EXPECT_EQ(kColorTable[0].number, 88);
  EXPECT_STREQ(kColorTable[0].name, "UI Background");
  EXPECT_STREQ(kColorTable[kColorTableRowCount - 1].name, "Tracker at Edge");
  const struct {
    int32_t number, color;
  } fixed[] = {{88, 0x303030},  {89, 0xE8E8E8}, {316, 0xFFFFFF}, {71, 0xA0A0A0},
               {213, 0x3080C0}, {0, 0xC83C3C},  {74, 0xE8E8E8},  {75, 0x808080},
               {93, 0x404040},  {94, 0xFFFFFF}, {96, 0x303030},  {97, 0xE8E8E8},
               {2, 0x404040},   {325, 0x404040}, {3, 0x606060},  {4, 0x808080},
               {9, 0x0000C8},   {10, 0x00C000}, {34, 0x00C000}};
  // Every row with the fixed number is checked; a fixed number with no row would pass without any
  // check.
  for (const auto& f : fixed) {
    for (const ColorTableRow& row : kColorTable) {
      if (row.number == f.number) {
        EXPECT_EQ(row.color, f.color) << row.name;
      }
    }
  }
}

// Red comes from the lowest byte and blue from the third, each byte times 0.003921569 so that 255
// gives 1.0; entry 7 shows that the top byte leaves red and blue as the low bytes give them.
TEST_F(ColorTableTest, FloatCopyScalesEachByte) {
  BuildPreferenceDefaults();
  PutInt(*PrefStore(), 0x0000FF, PREF_COLOR, 5);   // red
  PutInt(*PrefStore(), 0xFF8000, PREF_COLOR, 6);   // blue 255, green 128
  PutInt(*PrefStore(), 0x7F010203, PREF_COLOR, 7);  // the top byte is not a component
  LoadColorTable();
  ASSERT_EQ(ColorFloatCount(), kColorNumberCount);
  const ColorFloat* f = ColorFloats();
  EXPECT_EQ(f[5].red, 1.0f);
  EXPECT_EQ(f[5].green, 0.0f);
  EXPECT_EQ(f[5].blue, 0.0f);
  EXPECT_EQ(f[6].red, 0.0f);
  EXPECT_EQ(f[6].green, 128 * 0.003921569f);
  EXPECT_EQ(f[6].blue, 1.0f);
  EXPECT_EQ(f[7].red, 3 * 0.003921569f);
  EXPECT_EQ(f[7].blue, 1 * 0.003921569f);
  EXPECT_EQ(f[88].red, 0x30 * 0.003921569f);
  // 52 is in no_row, so its entry stays zero.
  EXPECT_EQ(f[52].red, 0.0f);
}

// Writing the preference leaves the loaded float entry stale until InvalidateColor rereads that
// one number; negative and too-large numbers are expected to change nothing.
TEST_F(ColorTableTest, InvalidateColorReloadsOneEntry) {
  BuildPreferenceDefaults();
  LoadColorTable();
  PutInt(*PrefStore(), 0x0000FF, PREF_COLOR, 3);  // 3DVu Grid Lines, grey by default
  EXPECT_EQ(ColorFloats()[3].red, 0x60 * 0.003921569f);
  InvalidateColor(3);
  EXPECT_EQ(ColorFloats()[3].red, 1.0f);
  EXPECT_EQ(ColorFloats()[3].green, 0.0f);
  InvalidateColor(-3);    // nothing
  InvalidateColor(1000);  // beyond the table: nothing
}

TEST_F(ColorTableTest, TheTableFollowsTheListLength) {
  BuildPreferenceDefaults();
  // The float copy is sized by the preference list, not by kColorNumberCount: writing index 449
  // grows it to 450, and rebuilt defaults shrink it back.
  PutInt(*PrefStore(), 0x00FF00, PREF_COLOR, 449);  // the list grows to 450
  LoadColorTable();
  EXPECT_EQ(ColorFloatCount(), 450);
  EXPECT_EQ(ColorFloats()[449].green, 1.0f);
  BuildPreferenceDefaults();
  LoadColorTable();
  EXPECT_EQ(ColorFloatCount(), kColorNumberCount);
  EXPECT_EQ(PrefColor(449), 0);  // past the list's end
  EXPECT_EQ(PrefColor(-1), 0);
  // With the preference store destroyed, reads give 0 and the copy loads empty, and none of this
  // may raise a failed check.
  DestroyPrefStore();
  EXPECT_EQ(PrefColor(9), 0);
  LoadColorTable();
  EXPECT_EQ(ColorFloatCount(), 0);
  EXPECT_TRUE(Asked("assert").empty());
}

}  // namespace
}  // namespace molt
