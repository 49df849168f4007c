// libFuzzer target of the bmp reader (see still_fuzz.h).
#include "mediaio/bmp/bmp_format.h"
#include "mediaio/fuzz/still_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return molt::FuzzStillDecoder(&molt::ReadBMPMemory, data, size);
}
