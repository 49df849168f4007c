// The planar questions of the tracker record, answered by planar tracking's core.
#include "planar/planar_attrs.h"
#include "tracking/trk_axs.h"

namespace molt {

void TrkAxs::InitPlanarAttrs(int32_t tracker) { InitPlanarTrackerAttrs(*scene_, tracker); }

bool TrkAxs::HasCornerKeyAt(int32_t tracker, int frame) const {
  return PlanarCornerKeyAt(*scene_, tracker, frame);
}

int TrkAxs::PlanarAvgColor(int32_t tracker, int frame, Vector* rgb) {
  // The region's image belongs to planar tracking, which measures it; without it there is
  // nothing to measure.
  *rgb = Vector{};
  return 0;
}

}  // namespace molt
