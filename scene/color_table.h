// The user-interface colours. Every drawing colour of the program is a colour number into the
// preference store's colour list (root entry 0: 32-bit ints 0x00BBGGRR, red in the low byte).
// This file names the colours and their defaults (the colour table) and gives the colour of a
// number and a float copy of the whole list for OpenGL drawing. The cached GDI pens and
// brushes are Win32 code (scene/win32/color_cache.h).
//
// Shared with the Win32 front ends: fixed-width types and char texts only.
#pragma once

#include <cstdint>

namespace molt {

struct ColorTableRow {
  int32_t number;     // colour number, 0 to 405
  const char* name;   // shown by the preferences dialog
  int32_t color;      // default, 0x00BBGGRR
};

// The rows in the order the preferences dialog lists them. Colour numbers without a row (52,
// 54, 72, 110, 120, 195 to 198, 269 to 273, 285, 338, 388 and 389) stay 0, black.
inline constexpr int32_t kColorTableRowCount = 388;
extern const ColorTableRow kColorTable[kColorTableRowCount];
// Colour numbers run from 0 to kColorNumberCount - 1.
inline constexpr int32_t kColorNumberCount = 406;

// The colour of a number in the preference store; 0 past the list's end, for a negative number
// and without a preference store.
int32_t PrefColor(int32_t number);

// One colour as floats from 0 to 1.
struct ColorFloat {
  float red, green, blue;
};

// A colour's components as floats: each byte times the float nearest 1/255, so 255 gives 1.
ColorFloat ColorToFloat(int32_t color);

// Rebuilds the float table from the colour list: one entry per element. Called at start-up
// after the preferences are loaded, when the preferences dialog is confirmed, and by the
// OpenGL windows when they prepare their drawing.
void LoadColorTable();
// The float table as LoadColorTable left it; valid until its next call.
int32_t ColorFloatCount();
const ColorFloat* ColorFloats();

// After colour `number` changed: drops its cached pen and brush (through the installed
// invalidator) and recomputes its float entry. Nothing for a negative number.
void InvalidateColor(int32_t number);
// The pen and brush cache installs the routine that drops one colour's GDI objects.
using ColorCacheInvalidator = void (*)(int32_t number);
void SetColorCacheInvalidator(ColorCacheInvalidator invalidator);

}  // namespace molt
