// libFuzzer target of the tiff reader (see still_fuzz.h).
#include "mediaio/tiff/tiff_format.h"
#include "mediaio/fuzz/still_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return molt::FuzzStillDecoder(&molt::ReadTIFFMemory, data, size);
}
