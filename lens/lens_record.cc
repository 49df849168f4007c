#include "lens/lens_record.h"

#include "lens/lens_check.h"

namespace molt {
namespace {

// Exact comparisons on purpose: a value is at its identity only when it is that value, and a
// NaN is never equal to anything.
bool AllEqual(const double* p, int from, int to, double value) {
  for (int i = from; i < to; ++i)
    if (!(p[i] == value)) return false;
  return true;
}

}  // namespace

bool SquashParamsAreIdentity(const double* p) {
  return AllEqual(p, 0, 3, 0) && AllEqual(p, 3, 5, 1) && AllEqual(p, 5, 7, 0);
}

bool A6ParamsAreIdentity(const double* p) {
  return AllEqual(p, 0, 20, 0) && AllEqual(p, 20, 22, 1) && AllEqual(p, 22, 23, 0);
}

bool A6MrgParamsAreIdentity(const double* p) {
  return AllEqual(p, 0, 11, 0) && AllEqual(p, 11, 13, 1) && AllEqual(p, 13, 14, 0);
}

bool LensRecord::HasDistortion() const {
  switch (kind) {
    case 1:
      return !(k2 == 0) || !(k3 == 0) || !(k4 == 0) || !(cx == 0) || !(cy == 0) || !(slope == 1);
    case 9:
    case 10:
    case 11:
    case 12:
      return true;
    case 2:
    case 6:
      return !AllEqual(params, 0, 8, 0);
    case 3:
    case 7:
      return !A6ParamsAreIdentity(params);
    case 4:
      return !SquashParamsAreIdentity(params);
    case 5:
    case 8:
      return !A6MrgParamsAreIdentity(params);
    default:
      SOLVERLENS_CHECK(false, "0");
      return false;
  }
}

}  // namespace molt
