// libFuzzer target of the OpenEXR reader (see still_fuzz.h).
#include "mediaio/exr/exr_format.h"
#include "mediaio/fuzz/still_fuzz.h"

namespace {
// Adapts ReadEXRMemory, which takes the bytes as char, to the byte-pointer signature
// FuzzStillDecoder expects.
molt::ImgBuffer* DecodeExr(const uint8_t* data, size_t size, const molt::FrameReadParams& params,
                           const char* name) {
  return molt::ReadEXRMemory(reinterpret_cast<const char*>(data), size, params, name);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return molt::FuzzStillDecoder(&DecodeExr, data, size);
}
