// libFuzzer target of the targa reader (see still_fuzz.h).
#include "mediaio/tga/targa_format.h"
#include "mediaio/fuzz/still_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return molt::FuzzStillDecoder(&molt::ReadTargaMemory, data, size);
}
