// libFuzzer target for loading a scene file: every input is written to a file and loaded into
// a headless document (read, upgraded, its file references checked, its caches rebuilt). No
// input may raise a failed check, and an input that does not read must leave the open scene
// as it was.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/fuzz/fuzz_ui.h"
#include "scene/document/scene_document.h"
#include "scene/files/scene_load.h"
#include "scene/pref_builder.h"
#include "scene/pref_store.h"
#include "scene/store_values.h"

namespace molt {
namespace {

const std::string& ScratchFile() {
  static const std::string* path = [] {
    char shm[] = "/dev/shm/scene_load_fuzz.XXXXXX";
    char tmp[] = "/tmp/scene_load_fuzz.XXXXXX";
    const char* made = mkdtemp(shm);
    if (!made) made = mkdtemp(tmp);
    if (!made) std::abort();
    return new std::string(std::string(made) + "/input.mtz");
  }();
  return *path;
}

}  // namespace
}  // namespace molt

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace molt;
  static FuzzUi ui;
  static ScopedUi scope(&ui);
  static const bool prefs = [] {
    BuildPreferenceDefaults();
    return true;
  }();
  (void)prefs;
  const std::string& path = ScratchFile();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);

  SceneDocument doc(1);
  doc.NewScene();
  const int32_t trackers = RowCount(doc, TRACKER);
  const int result = LoadScene(doc, path.c_str(), 0);
  if (result == kLoadFailed && RowCount(doc, TRACKER) != trackers) {
    std::fprintf(stderr, "a failed load changed the open scene\n");
    std::abort();
  }
  if (result != kLoadFailed && doc.SuppressCount() != 0) {
    std::fprintf(stderr, "the load left undo suppressed\n");
    std::abort();
  }
  return 0;
}
