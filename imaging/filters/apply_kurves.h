// Applying a shot's colour curves to a frame, as the preprocessor does after its blur and warp
// steps when a frame request enables any curve. 8-bit frames without the saturation curve stay
// in integer arithmetic (table lookups, and a fixed-point luminance gain for the Y curve);
// 16-bit, half and float frames and the S curve go through float rows.
#pragma once

#include <cstdint>

#include "imaging/buffers/img_buffer.h"
#include "imaging/filters/kurve_splines.h"
#include "imaging/requests/fetch_request.h"

namespace molt {

// The curves applied to src. *keep_source non-zero: src is someone else's and stays intact (a
// new buffer is returned and *keep_source becomes 0). Otherwise src is handed over: changed in
// place and returned, or released when a new buffer is returned. A buffer whose valid
// rectangle is smaller than its frame gives a frame-sized capsule around the result.
ImgBuffer* ApplyKurves(bool parallel, ImgBuffer* src, int32_t* keep_source, const FetchRequest& request);
ImgBuffer* ApplyKurves(bool parallel, ImgBuffer* src, int32_t* keep_source, const KurveSplines& curves);

// The 8-bit path's tables: per channel (B, G, R order) the 8-bit or 12-bit lookups, and the
// Y curve's gain (x 256) by 10-bit luminance index. The gain at index 0, where Y(x)/x has no
// value, is taken from index 1, so that a dark pixel whose luminance rounds to 0 keeps its
// colour instead of turning black.
struct KurveTables {
  explicit KurveTables(const KurveSplines& curves);
  void MapRow(uint8_t* bgr, int32_t width) const;

  bool use_lut8 = false;
  bool use_lut12 = false;
  bool use_gain = false;
  uint8_t lut8[3][256];
  uint16_t lut12[3][256];
  uint16_t gain[1025];
};

}  // namespace molt
