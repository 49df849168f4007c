// The record of a 3-D viewport window (window class "Viewport") that the orthographic
// projection reads: its view transform, its scale and centre, and its client size. The window
// fills it; portable code only reads it.
#pragma once

#include <cstdint>

#include "foundation/transform.h"

namespace molt {

struct ViewportWindow {
  Transform view;          // world to the view plane
  double scale = 1;        // pixels per world unit
  double centre_x = 0;     // view centre in the view plane, world units
  double centre_y = 0;
  int32_t width = 0;       // client size in pixels
  int32_t height = 0;
};

}  // namespace molt
