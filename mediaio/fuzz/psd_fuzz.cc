// libFuzzer target of the psd reader (see still_fuzz.h).
#include "mediaio/psd/psd_format.h"
#include "mediaio/fuzz/still_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return molt::FuzzStillDecoder(&molt::ReadPSDMemory, data, size);
}
