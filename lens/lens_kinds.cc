// The lens-kind tables. One parameter table per family of kinds; the families share their
// lists because their members differ only in the direction their polynomial is evaluated.
#include "lens/lens_kinds.h"

#include <cmath>
#include <numbers>

#include "lens/lens_check.h"

namespace molt {
namespace {

// Each row gives one parameter's default and range, returned by LensParamDefault, LensParamMin and
// LensParamMax.
struct ParamRow {
  const char* name;
  double def;
  double min;
  double max;
  int power;     // rescale power: the parameter scales with s^power when the image scales by s
  bool animate;  // false for the centre and rotation, which may only be calculated
};

constexpr double kPi = std::numbers::pi;

// HCTR sits at index 6, the centre index FamilyOf gives this table.
constexpr ParamRow kRadialRows[] = {
    {"C2", 0, -5, 5, 2, true}, {"U2", 0, -5, 5, 2, true}, {"V2", 0, -5, 5, 2, true},
    {"C4", 0, -5, 5, 4, true}, {"U4", 0, -5, 5, 4, true}, {"V4", 0, -5, 5, 4, true},
    {"HCTR", 0, -5, 5, 1, false}, {"VCTR", 0, -5, 5, 1, false},
};

// Here the centre is "H Center" at index 5. Eccentricity and VScale have power 0, so rescaling the
// image leaves them alone.
constexpr ParamRow kSquashRows[] = {
    {"Quadratic", 0, -5, 5, 2, true}, {"Cubic", 0, -5, 5, 3, true},
    {"Quartic", 0, -5, 5, 4, true},   {"Eccentricity", 1, -10, 10, 0, true},
    {"VScale", 1, 0, 5, 0, true},     {"H Center", 0, -5, 5, 1, false},
    {"V Center", 0, -5, 5, 1, false},
};

// Coefficient names CXmn / CYmn / Cmn: m the multiple of the polar angle, n the power of the
// radius, which is also the rescale power.
constexpr ParamRow kAnamorphicRows[] = {
    {"CX02", 0, -5, 5, 2, true},  {"CX22", 0, -5, 5, 2, true},  {"CX04", 0, -5, 5, 4, true},
    {"CX24", 0, -5, 5, 4, true},  {"CX44", 0, -5, 5, 4, true},  {"CX06", 0, -5, 5, 6, true},
    {"CX26", 0, -5, 5, 6, true},  {"CX46", 0, -5, 5, 6, true},  {"CX66", 0, -5, 5, 6, true},
    {"CY02", 0, -5, 5, 2, true},  {"CY22", 0, -5, 5, 2, true},  {"CY04", 0, -5, 5, 4, true},
    {"CY24", 0, -5, 5, 4, true},  {"CY44", 0, -5, 5, 4, true},  {"CY06", 0, -5, 5, 6, true},
    {"CY26", 0, -5, 5, 6, true},  {"CY46", 0, -5, 5, 6, true},  {"CY66", 0, -5, 5, 6, true},
    {"HCTR", 0, -5, 5, 1, false}, {"VCTR", 0, -5, 5, 1, false}, {"HSCL", 1, 0.1, 10, 0, true},
    {"VSCL", 1, 0.1, 10, 0, true},
    // The rotation range is deliberately lopsided: -15 to +5 degrees.
    {"ROT", 0, -kPi / 12, kPi / 36, 0, false},
};

constexpr ParamRow kMergedRows[] = {
    {"C02", 0, -5, 5, 2, true},   {"C22", 0, -5, 5, 2, true},   {"C04", 0, -5, 5, 4, true},
    {"C24", 0, -5, 5, 4, true},   {"C44", 0, -5, 5, 4, true},   {"C06", 0, -5, 5, 6, true},
    {"C26", 0, -5, 5, 6, true},   {"C46", 0, -5, 5, 6, true},   {"C66", 0, -5, 5, 6, true},
    {"HCTR", 0, -5, 5, 1, false}, {"VCTR", 0, -5, 5, 1, false}, {"HSCL", 1, 0.1, 10, 0, true},
    {"VSCL", 1, 0.1, 10, 0, true},
    // Here the other way round: -5 to +15 degrees.
    {"ROT", 0, -kPi / 36, kPi / 12, 0, false},
};

// All four coefficients have power 0, so they do not rescale with the image; HCTR is at index 6.
constexpr ParamRow kFisheyeRows[] = {
    {"C2", 0, -5, 5, 0, true},    {"C4", 0, -5, 5, 0, true},     {"C6", 0, -5, 5, 0, true},
    {"C8", 0, -5, 5, 0, true},    {"Scale", 1, 0, 20, 0, true},  {"AngFac", 1, 0, 2, 0, true},
    {"HCTR", 0, -5, 5, 1, false}, {"VCTR", 0, -5, 5, 1, false},
};

// MakeFamily takes count from the array length, so it always matches its table.
struct Family {
  const ParamRow* rows;
  int32_t count;
  int32_t centre;  // index of HCTR
};

template <size_t N>
constexpr Family MakeFamily(const ParamRow (&rows)[N], int32_t centre) {
  return {rows, static_cast<int32_t>(N), centre};
}

// With a count of 0, RowOf returns null for every index.
constexpr Family kNoFamily = {nullptr, 0, -1};

// The family of kinds 2 to 12 (kind 1 has none). Callers check the kind first.
Family FamilyOf(uint32_t kind) {
  // Kinds 2 and 6, 3 and 7, and 5 and 8 share a table, and 9 to 12 all share the fisheye table.
  // Kind 1 and any other value get kNoFamily.
  switch (kind) {
    case 2:
    case 6:
      return MakeFamily(kRadialRows, 6);
    case 3:
    case 7:
      return MakeFamily(kAnamorphicRows, 18);
    case 4:
      return MakeFamily(kSquashRows, 5);
    case 5:
    case 8:
      return MakeFamily(kMergedRows, 9);
    case 9:
    case 10:
    case 11:
    case 12:
      return MakeFamily(kFisheyeRows, 6);
    default:
      return kNoFamily;
  }
}

// An index outside 0 .. count - 1 gives null, which the accessors below turn into their fallback
// values.
const ParamRow* RowOf(uint32_t kind, int32_t i) {
  const Family f = FamilyOf(kind);
  return i >= 0 && i < f.count ? &f.rows[i] : nullptr;
}

bool IsAdvancedKind(uint32_t kind) { return kind >= 2 && kind <= 12; }

// Indexed by kind - 1.
constexpr const char* kKindNames[kLensKindCount] = {
    "Classic",
    "Radial 4th-order",
    "Anamorphic 6th-order",
    "Radial+Squash",
    "Anamorphic, Merged 6th-order",
    "Std. Radial 4th-order",
    "Std. Anamorphic 6th-order",
    "Std. Anamorphic, Merged 6th-order",
    "Fisheye, Stereographic",
    "Fisheye, Equidistant",
    "Fisheye, Equisolid",
    "Fisheye, Orthographic",
};

// Maps a menu position to a kind: position 1 gives kind 4, so Radial+Squash is listed second.
constexpr int32_t kMenuOrder[kLensKindCount] = {1, 4, 2, 6, 3, 5, 7, 8, 9, 10, 11, 12};

// A kind IsLensKind rejects is a failed check and gives 0. Kind 1 passes the check and also gives
// 0, through kNoFamily.
int32_t CountOf(uint32_t kind) {
  if (!SOLVEPARM_CHECK(IsLensKind(kind), "0")) return 0;
  return FamilyOf(kind).count;
}

}  // namespace

const char* LensKindName(uint32_t kind) { return IsLensKind(kind) ? kKindNames[kind - 1] : nullptr; }

// A position outside the menu falls back to kind 1.
int32_t LensKindAtMenuPosition(int32_t position) {
  return position >= 0 && position < kLensKindCount ? kMenuOrder[position] : 1;
}

// A linear search of kMenuOrder. A kind not found gives position 0, which is kind 1's position.
int32_t LensMenuPosition(uint32_t kind) {
  for (int32_t p = 0; p < kLensKindCount; ++p)
    if (static_cast<uint32_t>(kMenuOrder[p]) == kind) return p;
  return 0;
}

int32_t LensParamCount(uint32_t kind) { return CountOf(kind); }

int32_t PrepLensParamCount(uint32_t kind) { return CountOf(kind); }

// Kind 1 has no centre parameter and gives -1; an invalid kind gives 0 after the failed check.
int32_t LensCenterParamIndex(uint32_t kind) {
  if (!SOLVEPARM_CHECK(IsLensKind(kind), "0")) return 0;
  return kind == 1 ? -1 : FamilyOf(kind).centre;
}

// For every advanced kind, the main distortion term is the first row of its table.
int32_t MainDistortionParamIndex(uint32_t kind) {
  if (!SOLVEPARM_CHECK(IsLensKind(kind), "0")) return 0;
  return kind == 1 ? -1 : 0;
}

// Unlike the other accessors, this one raises no check. Kind 1 and unknown kinds count every index
// as centre or rotation, and an out-of-range index of an advanced kind counts as neither.
bool IsCentreOrRot(uint32_t kind, int32_t i) {
  const Family f = FamilyOf(kind);
  if (!f.rows) return true;  // kind 1 and kinds outside the table
  const ParamRow* row = RowOf(kind, i);
  return row ? !row->animate : false;
}

double LensParamMin(uint32_t kind, int32_t i) {
  if (!SOLVEPARM_CHECK(IsAdvancedKind(kind), "0")) return -5;
  const ParamRow* row = RowOf(kind, i);
  return row ? row->min : -5;
}

// Raises no check: an unknown kind or an out-of-range index quietly gives 5.
double LensParamMax(uint32_t kind, int32_t i) {
  const ParamRow* row = RowOf(kind, i);
  return row ? row->max : 5;
}

double LensParamDefault(uint32_t kind, int32_t i) {
  if (!SOLVEPARM_CHECK(IsAdvancedKind(kind), "0")) return 0;
  const ParamRow* row = RowOf(kind, i);
  return row ? row->def : 0;
}

// For example, anamorphic CX04 (power 4) at s = 2 gives 16, and HCTR (power 1) gives s itself.
double LensParamRescaleFactor(uint32_t kind, int32_t i, double s) {
  if (!SOLVEPARM_CHECK(IsAdvancedKind(kind), "0")) return 1;
  const ParamRow* row = RowOf(kind, i);
  if (!row || row->power == 0) return 1;
  return std::pow(s, row->power);
}

// The bounds come from LensParamCount, so an invalid kind raises its check there. Kind 1 has a
// count of 0 and gives null for every index.
const char* LensParamName(uint32_t kind, int32_t i) {
  if (i < 0 || i >= LensParamCount(kind)) return nullptr;
  return FamilyOf(kind).rows[i].name;
}

}  // namespace molt
