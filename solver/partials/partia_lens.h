// PartiaLens: the classic lens's distortion with its derivatives, in the form the bundle
// adjustment needs once per observation: the distorted point, the 2 x 2 derivative by the
// undistorted point, and the derivatives by every solved lens unknown (the field of view, the
// radial terms, the centre, the squash and the zoom-ratio reference and factor).
//
// Three variants keep lenses with no or only quadratic distortion cheap. One object is made
// per pass over the observations from the lens's current values (a snapshot), read by every
// worker at once, and deleted after the pass.
//
// Every derivative is exact, including the dependence of the vertical ratio and of the
// zoom-normalised radius on the field of view, so that the step of the solve is the true
// Gauss-Newton step however the lens is set up.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/blocked_kernels.h"

namespace molt {

class CrankLens;
struct LayoutLens;

// Where the solved lens unknowns sit in the lens's run of global columns (-1: not solved).
struct LensColumns {
  int32_t fov = -1;
  int32_t quadratic = -1;
  int32_t cubic = -1;
  int32_t quartic = -1;
  int32_t centre = -1;  // x here, y at centre + 1
  int32_t squash = -1;
  int32_t slope = -1;   // p7, the zoom-ratio factor
  int32_t ref = -1;     // p6, the zoom-ratio reference
};
LensColumns LensColumnsOf(const LayoutLens& layout);

// The outputs of one evaluation. lens_cols is 2 x (the lens's global column count), written
// only at solved columns; frame_fov receives the derivative by the frame's own field-of-view
// factor.
struct LensPartials {
  double out[2] = {0, 0};
  double M[2][2] = {{1, 0}, {0, 1}};
  double frame_fov[2] = {0, 0};
};

class PartiaLens {
 public:
  PartiaLens(const CrankLens& lens, const LensColumns& columns);
  virtual ~PartiaLens() = default;

  // Distorts the undistorted point `in` at solver frame `frame`. value_only: only res.out is
  // written. Otherwise res.M, res.frame_fov and the solved columns of lens_cols (a 2-row view,
  // may have no columns) are written too.
  virtual void Partials(int32_t frame, const double in[2], LensPartials& res,
                        const MatBlock& lens_cols, bool value_only) const = 0;

  // The field-of-view factor at the frame and the snapshot's values.
  double Focal(int32_t frame) const;
  double p[8] = {};  // quadratic, cubic, quartic, cx, cy, squash, ref (p6), slope (p7)
  int32_t zoom = 0;  // p8: radius in field-of-view-normalised units
  double a = 1, a2 = 1;

 protected:
  const CrankLens& lens_;
  LensColumns col_;
};

// The variant the lens's values and solved unknowns call for.
std::unique_ptr<PartiaLens> MakePartiaLens(const CrankLens& lens, const LensColumns& columns);

// No distortion: only the field of view can change.
class NullPartiaLens : public PartiaLens {
 public:
  using PartiaLens::PartiaLens;
  void Partials(int32_t frame, const double in[2], LensPartials& res, const MatBlock& lens_cols,
                bool value_only) const override;
};

// 1 + p0 r2 with a centre.
class QuadPartiaLens : public PartiaLens {
 public:
  using PartiaLens::PartiaLens;
  void Partials(int32_t frame, const double in[2], LensPartials& res, const MatBlock& lens_cols,
                bool value_only) const override;
};

// Every classic term.
class MaxiPartiaLens : public PartiaLens {
 public:
  using PartiaLens::PartiaLens;
  void Partials(int32_t frame, const double in[2], LensPartials& res, const MatBlock& lens_cols,
                bool value_only) const override;
};

}  // namespace molt
