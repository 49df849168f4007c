// libFuzzer target of the jpeg reader (see still_fuzz.h).
#include "mediaio/jpeg/jpeg_format.h"
#include "mediaio/fuzz/still_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return molt::FuzzStillDecoder(&molt::ReadJPEGMemory, data, size);
}
