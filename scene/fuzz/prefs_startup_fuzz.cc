// libFuzzer target for the preferences start-up: each input is the user's prefs14.dat, read and
// merged (or kept aside) exactly as the program starts, after which the preferences are used as
// the start-up uses them (the cached values, the thread choice, the colours) and written at
// exit. No input may raise a failed check, and whatever start-up made of it must be written
// and read back by the next start without a message.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/fuzz/fuzz_ui.h"
#include "scene/color_table.h"
#include "scene/pref_file.h"
#include "scene/pref_machine.h"
#include "scene/pref_store.h"
#include "scene/thread_choice.h"
#include "scene/tree_file.h"

namespace molt {
namespace {

// Counts the messages the start-up shows (the answers are the default buttons).
class CountingUi : public FuzzUi {
 public:
  int32_t ShowMessage(const char* text, const char* caption, uint32_t style) override {
    ++messages;
    return FuzzUi::ShowMessage(text, caption, style);
  }
  int messages = 0;
};

// The user folder, in memory where the system offers it; emptied before every input.
const std::string& UserFolder() {
  static const std::string* folder = [] {
    char shm[] = "/dev/shm/prefs_startup_fuzz.XXXXXX";
    char tmp[] = "/tmp/prefs_startup_fuzz.XXXXXX";
    const char* made = mkdtemp(shm);
    if (!made) made = mkdtemp(tmp);
    if (!made) std::abort();
    return new std::string(made);
  }();
  return *folder;
}

void EmptyFolder(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      EmptyFolder(path);
      rmdir(path.c_str());
    } else {
      unlink(path.c_str());
    }
  }
  closedir(dir);
}

}  // namespace
}  // namespace molt

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace molt;
  static CountingUi ui;  // a failed check ends the run
  static ScopedUi scope(&ui);
  static const bool once = [] {
    SetTreeFileRetryDelayForTest(0);
    SetPrimaryScreenWidth(1920);
    SetPhysicalMemoryOverride(int64_t{16} << 30);
    std::atexit([] {
      EmptyFolder(UserFolder());
      rmdir(UserFolder().c_str());
    });
    return true;
  }();
  (void)once;

  const std::string& folder = UserFolder();
  EmptyFolder(folder);
  const std::string path = folder + "/" + kPrefsFileName;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);

  // Start, use, exit.
  ResetPreferencesFileStateForTest();
  if (!LoadPreferencesAtStartup(folder.c_str())) std::abort();
  ThreadPoolWorkersFromPrefs();
  if (ColorFloatCount() <= 0) std::abort();
  const int written = SavePreferencesAtExit(DocumentDisplaySettings());
  DestroyPrefStore();

  // The next start reads what this one left, quietly.
  if (written) {
    ui.messages = 0;
    ResetPreferencesFileStateForTest();
    LoadPreferencesAtStartup(folder.c_str());
    if (ui.messages != 0) {
      std::fprintf(stderr, "the next start was not quiet\n");
      std::abort();
    }
    DestroyPrefStore();
  }
  return 0;
}
