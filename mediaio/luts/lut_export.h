// Writing a shot's own colour settings (levels, exposure, saturation and hue, colour curves) at
// one frame as a ".cube" file: a 3-D grid when the settings mix channels (saturation, hue or the
// luma curve), else a 1-D table of 8 x size entries.
#pragma once

#include <cstdint>

#include "imaging/filters/kurve_splines.h"
#include "scene/scene_store.h"

namespace molt {

// The shot's colour transform at one frame.
class ColorXform {
 public:
  static ColorXform Build(SceneStore& store, int32_t shot, int32_t frame);
  void Apply(double* r, double* g, double* b) const;
  // Whether the transform mixes the channels, so that only a 3-D table can hold it.
  bool MixesChannels() const { return sat != 1 || hue != 0 || curves.Enabled(kKurveY); }

  double low = 0, mid = 0.5, high = 1;
  double sat = 1, hue = 0, exposure = 0;
  KurveSplines curves;
  bool levelsClamp = false, levelsActive = false, satActive = false, curvesActive = false;
  double gain = 1, midPos = 0.5, gamma = 1, scale = 1, cosHue = 1, sinHue = 0;
};

// Writes the file (through the safe save). False when the size is below 2 or above 1024 or the
// file cannot be written.
bool WriteLutFile(SceneStore& store, int32_t shot, int32_t frame, int32_t size, const char* path);

}  // namespace molt
