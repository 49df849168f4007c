// libFuzzer target of the EXIF parser: any block gives a result and the facts it found as
// metadata, without reading past the block.
#include <vector>

#include "foundation/fuzz/fuzz_ui.h"
#include "imaging/buffers/buffer_create.h"
#include "mediaio/common/read_support.h"
#include "mediaio/jpeg/exif_parser.h"
#include "mediaio/jpeg/jpeg_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static molt::FuzzUi ui;
  molt::SetUi(&ui);
  // An exact copy, so that a read one byte past the block is seen by the sanitizer.
  std::vector<uint8_t> block(data, data + size);
  molt::ExifInfo info;
  molt::ParseExif(block.data(), static_cast<uint32_t>(block.size()), &info);
  molt::BufferHold image(molt::NewImgBufferOfDepth(8, 8, 0, 0));
  molt::SetExifMeta(info, image.get());
  return 0;
}
