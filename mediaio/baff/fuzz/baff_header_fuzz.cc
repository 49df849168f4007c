// libFuzzer target for opening a ".baff" file as footage: the input is the whole file. A file
// that opens must serve every frame (cached or placeholder) without reading outside the
// mapping; no input may raise a failed check.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/fuzz/fuzz_ui.h"
#include "mediaio/baff/baff_reader.h"

namespace molt {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzUi ui;
  static ScopedUi scope(&ui);
  static const std::string path = [] {
    char pattern[] = "/tmp/baff_fuzz_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) std::abort();
    return std::string(made) + "/input.baff";
  }();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  {
    BAFFReader reader;
    StringBuf name(path.c_str());
    if (reader.Open(name)) {
      for (int32_t i = -1; i <= reader.FrameCount() && i < 8; ++i) {
        ImgBuffer* image = reader.ReadFrame(i, {1, -1, 0.5});
        if (!image) continue;
        uint8_t row[3 * 64];
        int32_t n = image->Wid() < 64 ? image->Wid() : 64;
        if (image->Hei() > 0 && n > 0) image->GetRowRGB24(0, image->Hei() - 1, n, row);
        image->Release();
      }
    }
  }
  unlink(path.c_str());
  return 0;
}

}  // namespace molt
