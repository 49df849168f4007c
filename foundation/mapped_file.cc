/*
 * Opens or creates a file with POSIX calls and maps all of it as shared and writable. Map is the
 * common last step. The descriptor is closed straight after mapping, because the mapping alone
 * keeps the file. Each open calls Close first, so any earlier mapping is released.
 */
#include "foundation/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace molt {

bool MappedFile::Map(int fd, int64_t size) {
  void* view = mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) return false;
  data_ = static_cast<uint8_t*>(view);
  size_ = size;
  return true;
}

bool MappedFile::OpenExisting(const char* path) {
  Close();
  int fd = open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // Empty files are refused, because mmap cannot make a zero-length mapping.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
    close(fd);
    return false;
  }
  bool mapped = Map(fd, st.st_size);
  close(fd);  // the mapping keeps the file
  return mapped;
}

bool MappedFile::CreateNew(const char* path, int64_t size) {
  Close();
  if (size <= 0) return false;
  int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool mapped = ftruncate(fd, static_cast<off_t>(size)) == 0 && Map(fd, size);
  close(fd);  // the mapping keeps the file
  if (!mapped) unlink(path);
  return mapped;
}

void MappedFile::Close() {
  if (data_) munmap(data_, static_cast<size_t>(size_));
  data_ = nullptr;
  size_ = 0;
}

}  // namespace molt
