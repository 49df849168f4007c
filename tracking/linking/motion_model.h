// MotionModel2D: where a point of one frame appears on a later frame of the same object, as
// a polynomial in normalised image coordinates. The linking stores one per object and frame
// (OBJ_MOTEST, datum type 16) and moves the earlier frame's blips by it before matching; the
// camera view draws with it. The layout is the stored record's, byte for byte.
#pragma once

#include <cstdint>

namespace molt {

struct MotionModel2D {
  enum Kind : int32_t { kIdentity = 0, kTranslation = 1, kLinear = 2, kQuadratic = 3 };

  int32_t kind = kIdentity;
  int32_t pad = 0;
  // x' = ax0 + axx x + axy y + axxx x² + axxy x y + axyy y², y' likewise with the ay terms.
  double ax0 = 0, axx = 0, axy = 0, axxx = 0, axxy = 0, axyy = 0;
  double ay0 = 0, ayx = 0, ayy = 0, ayxx = 0, ayxy = 0, ayyy = 0;
  double spare[8] = {};

  static MotionModel2D Translation(double dx, double dy) {
    MotionModel2D m;
    m.kind = kTranslation;
    m.ax0 = dx;
    m.ay0 = dy;
    return m;
  }

  // The point moved by the model (float pairs in and out, double arithmetic). An unknown kind
  // moves nothing, as the all-zero record does.
  void Apply(float x, float y, float* out_x, float* out_y) const;
};
static_assert(sizeof(MotionModel2D) == 168, "stored byte for byte");

}  // namespace molt
