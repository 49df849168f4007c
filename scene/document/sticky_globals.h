// Sticky settings: program-wide settings of the perspective view's modes, the panels and the
// image writers that are not part of any document. They start with built-in defaults and
// travel in the main window's settings store (so they are saved and restored wherever that
// store goes) under "g." keys: a double as type "d" ("%.12g"), an int as type "i".
#pragma once

#include <cstdint>

#include "shell/vu_cache.h"

namespace molt {

struct StickyGlobals {
  double spn_size = 0.02;       // paint-stroke brush: size
  double spn_density = -0.7;    // paint-stroke brush: density
  double spn_sharp = 0.75;      // paint-stroke brush: sharpness
  double fuzrad = 40.0;         // mesh sculpting brush: radius in pixels
  double fuzstr = 100.0;        // mesh sculpting brush: strength, percent (at most 100)
  double fuzflow = 1.0;         // mesh sculpting brush: flow (at most 2)
  int32_t relaxkernel = 1;      // relax mode: kernel size (at most 50)
  int32_t airbrush_thru = 0;
  int32_t airbrush_updating = 0;
  int32_t smudge_softly = 0;
  int32_t lockRelaxBoundary = 0;
  double soften_range = 10.0;
  int32_t meshAlignFlags = 1;   // mesh-to-tracker link alignment options
  int32_t show_planar_rgb = 1;
  int32_t jeoshow = 0;          // hierarchy panel display option
  int32_t affect_all_wsz = 1;   // solver panel: world-size changes affect all objects
  int32_t gyro_affect = 2;      // stabiliser option
  int32_t maintain_aspect = 1;  // preprocessor option
  int32_t dpx_do_compress = 1;
  int32_t sgi_do_compress = 1;
  int32_t tga_do_compress = 1;
  int32_t tif_do_compress = 1;
  int32_t lidar_recenter = -1;
  int32_t lidar_axismode = -1;
  int32_t lidar_colormode = 1;
};

// The program's sticky settings (main thread).
StickyGlobals& Sticky();

// Sets each setting whose key is in the store (with its type code) from the stored text;
// absent keys leave the setting as it is.
void ReadStickyGlobals(const VuCache& store);
// Stores every setting under its key and type code, adding entries that are missing.
void WriteStickyGlobals(VuCache& store);

}  // namespace molt
