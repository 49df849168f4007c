// The writing end of a tree file: bytes deflated by zlib into a gzip stream (stored blocks or
// level 9) and written to a file descriptor. Runs are deflated straight from the caller's
// storage; zlib's own gzip file functions would first copy every run shorter than their buffer.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <memory>

namespace molt {

class DeflateSink {
 public:
  // `level` 0 writes stored blocks (gzip framing without compression), 9 compresses most.
  DeflateSink(int fd, int level);
  ~DeflateSink();
  DeflateSink(const DeflateSink&) = delete;
  DeflateSink& operator=(const DeflateSink&) = delete;

  // False when zlib could not be set up.
  bool ok() const { return ready_; }
  // Deflates n bytes and writes what zlib hands back; false when a write to the file failed,
  // with the C library's error number in error().
  bool Write(const uint8_t* bytes, int64_t n);
  // Ends the gzip stream (its checksum and length) and writes the rest; false as for Write.
  bool Finish();
  int error() const { return error_; }

 private:
  bool Deflate(int flush);
  bool Drain();

  int fd_;
  std::unique_ptr<uint8_t[]> out_;
  z_stream strm_{};
  bool ready_ = false;
  int error_ = 0;
};

}  // namespace molt
