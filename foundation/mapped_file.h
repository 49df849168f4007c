// A whole file mapped into memory for reading and writing, shared with other mappings of the
// same file (the disk cache keeps decoded frames this way). Unmapped and closed when the
// object goes.
#pragma once

#include <cstdint>

namespace molt {

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile() { Close(); }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Maps an existing regular file whole. False when it cannot be opened for reading and
  // writing, is empty, or cannot be mapped.
  bool OpenExisting(const char* path);
  // Creates a new file of `size` bytes (zero-filled) and maps it. False when the file already
  // exists or cannot be made, sized or mapped; a file made here is removed again on failure.
  bool CreateNew(const char* path, int64_t size);
  void Close();

  bool IsOpen() const { return data_ != nullptr; }
  uint8_t* data() const { return data_; }
  int64_t size() const { return size_; }

 private:
  bool Map(int fd, int64_t size);

  uint8_t* data_ = nullptr;
  int64_t size_ = 0;
};

}  // namespace molt
