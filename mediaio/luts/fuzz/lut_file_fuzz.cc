// libFuzzer target for the colour-map readers: the input is written as a file of each format
// in turn and loaded. A table that loads must map colours without reading outside its grid;
// no input may raise a failed check.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/fuzz/fuzz_ui.h"
#include "mediaio/luts/lut_readers.h"

namespace molt {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzUi ui;
  static ScopedUi scope(&ui);
  static const std::string folder = [] {
    char pattern[] = "/tmp/lut_fuzz_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) std::abort();
    return std::string(made);
  }();
  for (const char* ext : {".cube", ".3dl", ".csp", ".ilut", ".olut"}) {
    std::string path = folder + "/input" + ext;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    StringBuf error;
    ColorLut* table = LoadColorLut(path.c_str(), false, &error);
    if (table) {
      uint16_t px[12] = {0, 0, 0, 0, 65535, 65535, 65535, 0, 1234, 40000, 65000, 0};
      table->Apply16(px, px, 3);
      float f3[9] = {-1, 0.5f, 2, 0, 0, 0, 1, 1, 1};
      table->ApplyFloat(f3, f3, 3);
      table->AddRef();
      ColorLut::Release(table);
    }
    unlink(path.c_str());
  }
  return 0;
}

}  // namespace molt
