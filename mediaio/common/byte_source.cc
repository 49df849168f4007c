// Loading files whole, and saving finished byte strings.
#include "mediaio/common/byte_source.h"

#include <cstdio>

#include "foundation/safe_save.h"

namespace molt {

// An empty file loads: its size is 0, resize(0) and fread of 0 bytes both give 0, so the result is
// true with an empty vector.
bool LoadWholeFile(const char* path, std::vector<uint8_t>* bytes, const char** error) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) {
    *error = "Could not open file";
    return false;
  }
  // ok stays false on every path but a full read, and each failing branch leaves its reason in
  // *error.
  bool ok = false;
  if (fseeko(f, 0, SEEK_END) == 0) {
    // The end offset is the file size; it is checked against kMaxStillFileBytes before any memory
    // is sized from it.
    const off_t size = ftello(f);
    if (size < 0 || static_cast<uint64_t>(size) > kMaxStillFileBytes) {
      *error = "File too large";
    } else if (fseeko(f, 0, SEEK_SET) == 0) {
      // An allocation the system refuses is reported as a file too large, not thrown to the
      // caller.
      try {
        bytes->resize(static_cast<size_t>(size));
        // A short read fails the whole load; the vector keeps its new size but the result is
        // false.
        ok = std::fread(bytes->data(), 1, bytes->size(), f) == bytes->size();
        if (!ok) *error = "Could not read file";
      } catch (const std::bad_alloc&) {
        *error = "File too large";
      }
    }
  } else {
    *error = "Could not read file";
  }
  // Once opened, the file is closed on every path.
  std::fclose(f);
  return ok;
}

bool SaveBytes(const char* path, const std::string& bytes, std::string* error) {
  SafeSave save;
  if (!save.Begin(path)) {
    *error = save.error();
    return false;
  }
  std::FILE* f = save.Stream();
  // A missing stream and a short write both return before Commit, so Commit runs only after every
  // byte was written.
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    *error = "Error while writing image data";
    return false;
  }
  if (!save.Commit()) {
    *error = save.error();
    return false;
  }
  return true;
}

}  // namespace molt
