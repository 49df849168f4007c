// libFuzzer target of the cineon reader (see still_fuzz.h).
#include "mediaio/cineon/cineon_format.h"
#include "mediaio/fuzz/still_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return molt::FuzzStillDecoder(&molt::ReadCineonMemory, data, size);
}
