#include "foundation/file_utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace molt {
namespace {

// Seconds from 1601-01-01 (the Windows file-time epoch) to 1970-01-01.
constexpr int64_t kEpochDifference = 11644473600LL;
constexpr int64_t kTicksPerSecond = 10000000;

// Stats a file opened for reading, so that a file we could not read counts as missing, as
// it does for every caller that goes on to read it.
bool StatReadable(const char* path, struct stat* st) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fstat(fd, st) == 0 && S_ISREG(st->st_mode);
  ::close(fd);
  return ok;
}

char* ReadAll(const char* path, int extra, int64_t* size) {
  if (size) *size = 0;
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return nullptr;
  char* data = nullptr;
  struct stat st;
  if (::fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      static_cast<uint64_t>(st.st_size) < SIZE_MAX - extra) {
    size_t n = static_cast<size_t>(st.st_size);
    data = static_cast<char*>(std::malloc(n + extra));
    // One read of the whole size; a file that shrank meanwhile gives a short read.
    if (data && std::fread(data, 1, n, file) == n) {
      if (extra) data[n] = 0;
      if (size) *size = static_cast<int64_t>(n);
    } else {
      std::free(data);
      data = nullptr;
    }
  }
  std::fclose(file);
  return data;
}

}  // namespace

int64_t GetFileSize64(const char* path) {
  struct stat st;
  return StatReadable(path, &st) ? static_cast<int64_t>(st.st_size) : 0;
}

bool GetFileWriteTime(const char* path, uint64_t* file_time) {
  *file_time = 0;
  struct stat st;
  if (!StatReadable(path, &st)) return false;
  int64_t ticks = (static_cast<int64_t>(st.st_mtim.tv_sec) + kEpochDifference) * kTicksPerSecond +
                  st.st_mtim.tv_nsec / 100;
  if (ticks < 0) return false;  // before 1601: no file time can say it
  *file_time = static_cast<uint64_t>(ticks);
  return true;
}

char* ReadWholeFile(const char* path, int64_t* size) { return ReadAll(path, 0, size); }

char* ReadTextFile(const char* path, int64_t* size) { return ReadAll(path, 1, size); }

}  // namespace molt
