// libFuzzer target of the dpx reader (see still_fuzz.h).
#include "mediaio/dpx/dpx_format.h"
#include "mediaio/fuzz/still_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return molt::FuzzStillDecoder(&molt::ReadDPXMemory, data, size);
}
