/*
 * Tests the colour cache against real GDI objects. Each test builds the preference defaults, asks
 * for pens and brushes by colour number, and reads them back through GetObjectW and GetObjectType.
 * TearDown frees the cache before destroying the preference store, the order the header asks for
 * at exit, so no handle outlives a test.
 */
#include "scene/win32/color_cache.h"

#include <windows.h>

#include <memory>

#include "foundation/win32/gtest_win32.h"
#include "scene/color_table.h"
#include "scene/pref_builder.h"
#include "scene/pref_store.h"

namespace molt {
namespace {

class ColorCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildPreferenceDefaults();
    // Every cache call reads PrefColor, so the store must exist before any test runs.
    ASSERT_NE(PrefStore(), nullptr);
  }
  void TearDown() override {
    FreeColorCache();
    DestroyPrefStore();
  }
  static void SetColor(int32_t number, int32_t color) {
    // Writes a colour into the store between SuppressUndo and EndUndoSuppress without telling the
    // cache, so tests can check that the cache notices the change by itself.
    PrefStore()->SuppressUndo();
    PrefStore()->Set(DT_INT, &color, 4, 0, number);
    PrefStore()->EndUndoSuppress();
  }
  static LOGPEN PenOf(HPEN pen) {
    LOGPEN info = {};
    EXPECT_EQ(GetObjectW(pen, sizeof(info), &info), static_cast<int>(sizeof(info)));
    return info;
  }
  static COLORREF BrushColor(HBRUSH brush) {
    LOGBRUSH info = {};
    EXPECT_EQ(GetObjectW(brush, sizeof(info), &info), static_cast<int>(sizeof(info)));
    EXPECT_EQ(info.lbStyle, static_cast<UINT>(BS_SOLID));
    return info.lbColor;
  }
  // GetObjectType returns 0 for a handle that no longer names a GDI object, so a deleted pen or
  // brush reads as dead.
  static bool Alive(HGDIOBJ object) { return GetObjectType(object) != 0; }
};

TEST_F(ColorCacheTest, PensHaveThePreferenceColourAndWidthAndAreCached) {
  HPEN pen2 = ColorPen(10, 2);  // CamVu Trackers
  ASSERT_NE(pen2, nullptr);
  EXPECT_EQ(PenOf(pen2).lopnColor, static_cast<COLORREF>(PrefColor(10)));
  EXPECT_EQ(PenOf(pen2).lopnColor, static_cast<COLORREF>(0x00C000));
  EXPECT_EQ(PenOf(pen2).lopnWidth.x, 2);
  EXPECT_EQ(PenOf(pen2).lopnStyle, static_cast<UINT>(PS_SOLID));

  // The width is part of what a pen is cached by: a new width deletes the old pen instead of
  // keeping both.
  HPEN pen3 = ColorPen(10, 3);  // another width replaces the pen
  EXPECT_FALSE(Alive(pen2));
  EXPECT_EQ(PenOf(pen3).lopnWidth.x, 3);
  EXPECT_EQ(ColorPen(10, 3), pen3);  // and is then cached
  EXPECT_TRUE(Alive(pen3));
}

TEST_F(ColorCacheTest, BrushesFollowColourChangesAndTakeThePenAlong) {
  HBRUSH brush = ColorBrush(9);
  EXPECT_EQ(BrushColor(brush), static_cast<COLORREF>(0x0000C8));
  EXPECT_EQ(ColorBrush(9), brush);
  HPEN pen = ColorPen(9, 1);

  SetColor(9, 0x123456);  // no InvalidateColor: the cache notices by itself
  HBRUSH changed = ColorBrush(9);
  EXPECT_EQ(BrushColor(changed), static_cast<COLORREF>(0x123456));
  // A colour change deletes both the brush and the pen cached for that number, not just the object
  // asked for.
  EXPECT_FALSE(Alive(brush));
  EXPECT_FALSE(Alive(pen));
  EXPECT_EQ(PenOf(ColorPen(9, 1)).lopnColor, static_cast<COLORREF>(0x123456));
}

TEST_F(ColorCacheTest, InvalidateColorDropsTheCachedObjects) {
  HPEN pen = ColorPen(3, 1);
  HBRUSH brush = ColorBrush(3);
  InvalidateColor(3);
  EXPECT_FALSE(Alive(pen));
  EXPECT_FALSE(Alive(brush));
  EXPECT_EQ(PenOf(ColorPen(3, 1)).lopnColor, static_cast<COLORREF>(0x606060));
  InvalidateColor(-1);     // nothing
  InvalidateColor(5000);   // beyond the cache: nothing
}

TEST_F(ColorCacheTest, NumbersPastTheListAreBlackAndExtendTheCache) {
  // Asking for number 500 grows the cache to 501 entries, and a number with no preference colour
  // gives black, 0.
  HPEN pen = ColorPen(500, 1);
  EXPECT_EQ(ColorCacheCount(), 501);
  EXPECT_EQ(PenOf(pen).lopnColor, static_cast<COLORREF>(0));
}

TEST_F(ColorCacheTest, FreeColorCacheDeletesEveryObject) {
  HPEN a = ColorPen(2, 1);
  HPEN b = ColorPen(4, 2);
  HBRUSH c = ColorBrush(88);
  ASSERT_TRUE(Alive(a) && Alive(b) && Alive(c));
  FreeColorCache();
  EXPECT_FALSE(Alive(a));
  EXPECT_FALSE(Alive(b));
  EXPECT_FALSE(Alive(c));
  // Freeing also empties the cache, so its count drops to 0, not just the handles.
  EXPECT_EQ(ColorCacheCount(), 0);
}

}  // namespace
}  // namespace molt
