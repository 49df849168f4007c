// The store's side of the tree file container: reading a file into a store and writing a store
// out, with the error text and the settings both directions share.
#include "scene/tree_file.h"

#include <atomic>
#include <cstdarg>

#include "foundation/string_buf.h"
#include "scene/pref_numbers.h"
#include "scene/scene_store.h"
#include "scene/tree_file_internal.h"

namespace molt {
namespace {

StringBuf& ErrorText() {
  static StringBuf* text = new StringBuf;  // never destroyed: files may be written during exit
  return *text;
}

std::atomic<const SceneStore*> pref_store{nullptr};
std::atomic<int> retry_delay_ms{750};

}  // namespace

const char* TreeFileErrorText() { return ErrorText().Text(); }

void SetTreeFileErrorText(const char* text) { ErrorText().AssignText(text); }

void FormatTreeFileErrorText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  ErrorText().FormatV(format, args);
  va_end(args);
}

int TreeFileRetryDelayMs() { return retry_delay_ms.load(); }
void SetTreeFileRetryDelayForTest(int milliseconds) { retry_delay_ms.store(milliseconds); }

void SetTreeFilePreferences(const SceneStore* prefs) { pref_store.store(prefs); }

int SceneStore::ReadFile(const char* path) {
  // The file's slots become the root's; a store that already holds a tree would lose it (and
  // its undo records would point into freed nodes), so it is refused.
  {
    const int32_t count = root_->Count();
    if (!MOLT_CHECK_SOURCE_TEXT("iosvc", count == 0, "root->Count() == 0")) return 0;
  }
  NodeTab* tree = ReadTreeFile(path);
  if (!tree) return 0;
  // Only the slots move: the root table itself stays, with its scratch records.
  root_->SwapSlots(tree);
  delete tree;
  return 1;
}

int SceneStore::WriteFile(const char* path) const {
  TreeWriteOptions options;
  if (const SceneStore* prefs = pref_store.load();
      prefs && prefs->GetSafeType(PREF_COMPRESS) == DT_INT) {
    int32_t compress = 0;
    prefs->Get(DT_INT, &compress, 4, PREF_COMPRESS);
    options.compress = compress != 0;
  }
  return WriteTreeFile(*root_, path, options);
}

}  // namespace molt
