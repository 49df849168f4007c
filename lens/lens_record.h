// LensRecord: one camera lens at one frame, the form in which a lens reaches the lens
// evaluator, the calibration maps and the lens solvers. The classic kind (1) fills the classic
// fields and leaves the parameters without meaning; kinds 2 to 12 fill the first
// LensParamCount parameters and leave the classic fields at their defaults.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

#include "lens/lens_kinds.h"

namespace molt {

struct LensRecord {
  double k2 = 0;     // classic quadratic term
  double k3 = 0;     // classic cubic term
  double k4 = 0;     // classic quartic term
  double cx = 0;     // classic lens centre, normalised image units
  double cy = 0;
  double ecc2 = 1;   // classic eccentricity as its signed square e * |e|
  // Classic focal factor of the squash reference field of view: 1 / tan(fov / 2), that of a
  // 60-degree field of view by default.
  double fref = 1.0 / std::tan(std::numbers::pi / 6);
  double slope = 1;  // classic anamorphic squash slope
  int32_t zoom = 0;  // classic zooming distortion (0 or 1)
  int32_t kind = LENSTYPE_PERSP;
  double params[kMaxLensParams] = {};  // kinds 2 to 12, in table order
  double squeeze = 1;                  // the footage's squeeze (SHOT_SQEZ)

  // Whether the lens moves any image point. Classic: a non-zero term or centre, or a slope
  // other than 1 (the eccentricity alone changes nothing). Fisheye kinds always distort. The
  // other kinds: any parameter away from its identity value. A NaN counts as different. A
  // kind outside 1 to 12 is reported (source "solverlens") and gives false.
  bool HasDistortion() const;
};

// Identity tests of a parameter array. Kind 4: Quadratic, Cubic, Quartic 0, Eccentricity and
// VScale 1, both centre terms 0. Kinds 3 and 7: parameters 0 to 19 are 0, 20 and 21 are 1 and
// 22 is 0. Kinds 5 and 8: 0 to 10 are 0, 11 and 12 are 1 and 13 is 0.
bool SquashParamsAreIdentity(const double* params);
bool A6ParamsAreIdentity(const double* params);
bool A6MrgParamsAreIdentity(const double* params);

}  // namespace molt
