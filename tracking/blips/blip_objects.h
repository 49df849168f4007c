// Assignment of blips to the camera or moving objects of their shot. The topmost roto spline
// that covers a blip names its object; where no spline decides (none covers it, or the
// covering one is a garbage spline, object -2), the shot's alpha channel does when the shot
// has several alpha levels; otherwise the blip belongs to no object (-1).
//
// Spline outlines come from the roto subsystem through a seam (SetRotoOutlineSource); until it
// is installed no spline has an outline and the alpha alone decides.
//
// Called per frame by the range finder's workers: each call reads shared scene data and
// replaces only its own frames' lists.
#pragma once

#include <cstdint>
#include <vector>

namespace molt {

class BlipAxs;
class SceneDocument;

// A spline's outline at one frame as the roto subsystem evaluates it: a blip at (u, v) is
// tested at (u * aspect * x_scale, v * y_scale) against the outline's points.
struct RotoOutline {
  bool inverted = false;
  double x_scale = 1, y_scale = 1;
  std::vector<double> points;  // x0, y0, x1, y1, ... of the closed outline
  double box[4] = {0, 0, 0, 0};  // min x, min y, max x, max y
};

// Evaluates spline `spline` at `frame` into *out; false when the spline has no outline there
// (disabled at the frame, or not evaluable).
using RotoOutlineSource = bool (*)(SceneDocument& doc, int32_t spline, int32_t frame,
                                   RotoOutline* out);
void SetRotoOutlineSource(RotoOutlineSource source);

// Winding number of (x, y) with respect to the closed polygon of `count` points (xy pairs);
// non-zero means inside.
int32_t WindingNumber(double x, double y, const double* points, int32_t count);

// Rewrites the blip list of every frame first..last of the shot that is not skipped, with
// each blip's obj decided as above (a frame without a list gets an empty one).
void AssignBlipsToObjects(BlipAxs& blips, int shot, int first, int last);

}  // namespace molt
