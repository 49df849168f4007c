// libFuzzer target of the png reader (see still_fuzz.h).
#include "mediaio/png/png_format.h"
#include "mediaio/fuzz/still_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return molt::FuzzStillDecoder(&molt::ReadPNGMemory, data, size);
}
