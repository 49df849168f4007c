// The decompressed bytes of a tree file for the reader: a gzip file (one member or several in a
// row) inflated by zlib straight into the caller's storage, or any other file as it is. zlib's
// own gzip file functions would copy every run of a few hundred kilobytes or less once more
// through their buffer, and take a gzip stream that stops right before its checksum as
// complete; this source does neither.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <memory>

namespace molt {

class InflateSource {
 public:
  enum class Status {
    kOk,         // more may come
    kEnd,        // the data ended cleanly (after a whole gzip stream, checksum and length good)
    kTruncated,  // the file ended inside a gzip stream
    kCorrupt,    // the gzip stream is damaged (bad data, checksum or length)
    kReadError,  // the file could not be read
  };

  // Reads from the descriptor's current offset; the descriptor stays the caller's.
  explicit InflateSource(int fd);
  ~InflateSource();
  InflateSource(const InflateSource&) = delete;
  InflateSource& operator=(const InflateSource&) = delete;

  // Reads up to n bytes into dst: fewer only when the data ended or failed (see status()).
  int64_t Read(uint8_t* dst, int64_t n);
  Status status() const { return status_; }

 private:
  bool Start();
  // Reads more of the file behind the input not yet consumed; false at its end or on error.
  bool FillInput();
  int64_t ReadPlain(uint8_t* dst, int64_t n);
  int64_t ReadGzip(uint8_t* dst, int64_t n);

  int fd_;
  std::unique_ptr<uint8_t[]> in_;
  z_stream strm_{};
  bool started_ = false;
  bool gzip_ = false;
  bool in_member_ = false;  // inside a gzip stream, its end not yet reached
  bool file_ended_ = false;
  Status status_ = Status::kOk;
};

}  // namespace molt
