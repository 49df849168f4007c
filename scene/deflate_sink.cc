#include "scene/deflate_sink.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace molt {
namespace {

constexpr uInt kOutputSize = 1 << 18;
// Bytes handed to one deflate call, within zlib's unsigned int lengths.
constexpr int64_t kMaxIn = 1 << 24;
constexpr int kGzipWindow = 15 + 16;  // gzip wrapper, 32 KB window
constexpr int kMemLevel = 8;

}  // namespace

DeflateSink::DeflateSink(int fd, int level) : fd_(fd), out_(new uint8_t[kOutputSize]) {
  ready_ =
      deflateInit2(&strm_, level, Z_DEFLATED, kGzipWindow, kMemLevel, Z_DEFAULT_STRATEGY) == Z_OK;
  strm_.next_out = out_.get();
  strm_.avail_out = kOutputSize;
}

DeflateSink::~DeflateSink() {
  if (ready_) deflateEnd(&strm_);
}

// Writes out what zlib has produced and makes its output buffer empty again.
bool DeflateSink::Drain() {
  const uint8_t* at = out_.get();
  size_t left = kOutputSize - strm_.avail_out;
  while (left > 0) {
    const ssize_t wrote = write(fd_, at, left);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      error_ = wrote < 0 ? errno : ENOSPC;
      return false;
    }
    at += wrote;
    left -= static_cast<size_t>(wrote);
  }
  strm_.next_out = out_.get();
  strm_.avail_out = kOutputSize;
  return true;
}

bool DeflateSink::Deflate(int flush) {
  for (;;) {
    const int ret = deflate(&strm_, flush);
    if (ret == Z_STREAM_ERROR) {
      error_ = EINVAL;
      return false;
    }
    const bool full = strm_.avail_out == 0;
    if (full && !Drain()) return false;
    // Done when zlib took all the input and, at the end, had room to spare for all it had.
    if (flush == Z_FINISH ? ret == Z_STREAM_END : (strm_.avail_in == 0 && !full)) return true;
  }
}

bool DeflateSink::Write(const uint8_t* bytes, int64_t n) {
  while (n > 0) {
    const int64_t take = std::min(n, kMaxIn);
    strm_.next_in = const_cast<uint8_t*>(bytes);
    strm_.avail_in = static_cast<uInt>(take);
    if (!Deflate(Z_NO_FLUSH)) return false;
    bytes += take;
    n -= take;
  }
  return true;
}

bool DeflateSink::Finish() { return Deflate(Z_FINISH) && Drain(); }

}  // namespace molt
