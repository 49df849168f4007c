// The body of the still readers' libFuzzer targets: every input is decoded with the requests
// a shot makes (8-bit, the file's depth, half and float, with and without alpha, a range
// adjustment), every image that comes back is read row by row, and nothing may crash, read
// out of bounds or raise a failed check (FuzzUi ends the run on one).
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/fuzz/fuzz_ui.h"
#include "imaging/buffers/img_buffer.h"
#include "imaging/readers/reader.h"
#include "mediaio/common/read_support.h"

namespace molt {

inline int FuzzStillDecoder(MemoryDecoder decode, const uint8_t* data, size_t size) {
  static FuzzUi ui;
  SetUi(&ui);
  const FrameReadParams requests[] = {{0, 0, 0}, {1, -1, 0}, {1, 2, 1.5}, {0, 3, -2}};
  for (const FrameReadParams& params : requests) {
    BufferHold image(decode(data, size, params, "fuzz"));
    if (!image) continue;
    std::vector<uint16_t> row(size_t(image->Wid()) * 4);
    std::vector<uint8_t> alpha(image->Wid());
    for (int32_t y = 0; y < image->Hei(); ++y) {
      image->GetRowRGBA64(0, y, image->Wid(), row.data());
      image->GetAlphaRow(0, y, image->Wid(), alpha.data());
    }
  }
  return 0;
}

}  // namespace molt
