// Where a row-by-row filter writes: into the source itself when it is the filter's to change
// and fills its frame, else into a new buffer like it (inside a frame-sized capsule when the
// source's valid rectangle is smaller than its frame), with the source's metadata and alpha mode.
#pragma once

#include <cstdint>

#include "imaging/buffers/img_buffer.h"

namespace molt {

struct RowTarget {
  ImgRect rect{};            // the rows and columns to process, in frame coordinates
  ImgBuffer* dst = nullptr;  // what the rows are written to (frame coordinates)
  ImgBuffer* result = nullptr;
  bool CopiesAlpha() const { return dst != result || result->AlphaMode() == 1; }
};

// keep_source non-zero: src stays intact.
RowTarget PrepareRowTarget(ImgBuffer* src, int32_t keep_source);
// Hands the result back: releases src when it was handed over and is not the result, and
// clears *keep_source when a new buffer is returned.
ImgBuffer* FinishRowTarget(ImgBuffer* src, const RowTarget& target, int32_t* keep_source);

}  // namespace molt
