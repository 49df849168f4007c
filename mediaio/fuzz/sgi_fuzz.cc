// libFuzzer target of the sgi reader (see still_fuzz.h).
#include "mediaio/sgi/sgi_format.h"
#include "mediaio/fuzz/still_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return molt::FuzzStillDecoder(&molt::ReadSGIMemory, data, size);
}
