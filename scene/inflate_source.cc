#include "scene/inflate_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace molt {
namespace {

constexpr int32_t kInputSize = 1 << 18;
// Bytes handed to one inflate call: zlib takes unsigned int lengths.
constexpr int64_t kMaxOut = 1 << 30;
constexpr int kGzipWindow = 15 + 16;  // gzip wrapper, 32 KB window

}  // namespace

InflateSource::InflateSource(int fd) : fd_(fd), in_(new uint8_t[kInputSize]) {}

InflateSource::~InflateSource() {
  if (gzip_) inflateEnd(&strm_);
}

bool InflateSource::FillInput() {
  if (file_ended_ || status_ != Status::kOk) return false;
  if (strm_.avail_in > 0 && strm_.next_in != in_.get())
    std::memmove(in_.get(), strm_.next_in, strm_.avail_in);
  strm_.next_in = in_.get();
  for (;;) {
    const ssize_t got = read(fd_, in_.get() + strm_.avail_in, kInputSize - strm_.avail_in);
    if (got > 0) {
      strm_.avail_in += static_cast<uInt>(got);
      return true;
    }
    if (got == 0) {
      file_ended_ = true;
      return false;
    }
    if (errno != EINTR) {
      status_ = Status::kReadError;
      return false;
    }
  }
}

// A gzip file starts with the bytes 1f 8b; anything else is read as it is.
bool InflateSource::Start() {
  started_ = true;
  while (strm_.avail_in < 2 && FillInput()) {
  }
  if (status_ != Status::kOk) return false;
  gzip_ = strm_.avail_in >= 2 && strm_.next_in[0] == 0x1f && strm_.next_in[1] == 0x8b;
  if (gzip_ && inflateInit2(&strm_, kGzipWindow) != Z_OK) {
    gzip_ = false;
    status_ = Status::kReadError;
    return false;
  }
  in_member_ = gzip_;
  return true;
}

int64_t InflateSource::Read(uint8_t* dst, int64_t n) {
  if (!started_ && !Start()) return 0;
  return gzip_ ? ReadGzip(dst, n) : ReadPlain(dst, n);
}

int64_t InflateSource::ReadPlain(uint8_t* dst, int64_t n) {
  const int64_t buffered = std::min<int64_t>(n, strm_.avail_in);
  if (buffered > 0) std::memcpy(dst, strm_.next_in, static_cast<size_t>(buffered));
  strm_.next_in += buffered;
  strm_.avail_in -= static_cast<uInt>(buffered);
  int64_t got = buffered;
  while (got < n && status_ == Status::kOk && !file_ended_) {
    const ssize_t r = read(fd_, dst + got, static_cast<size_t>(std::min(n - got, kMaxOut)));
    if (r > 0)
      got += r;
    else if (r == 0)
      file_ended_ = true;
    else if (errno != EINTR)
      status_ = Status::kReadError;
  }
  if (got < n && status_ == Status::kOk) status_ = Status::kEnd;
  return got;
}

int64_t InflateSource::ReadGzip(uint8_t* dst, int64_t n) {
  int64_t got = 0;
  while (got < n && status_ == Status::kOk) {
    if (!in_member_) {
      // Between gzip streams: another one may follow. Anything else after a stream is not part
      // of the data, as zlib's own gzip reading has it.
      while (strm_.avail_in < 2 && FillInput()) {
      }
      if (status_ != Status::kOk) break;
      if (strm_.avail_in < 2 || strm_.next_in[0] != 0x1f || strm_.next_in[1] != 0x8b) {
        status_ = Status::kEnd;
        break;
      }
      inflateReset(&strm_);
      in_member_ = true;
    }
    // At the end of the file inflate may still have output to give.
    if (strm_.avail_in == 0 && !FillInput() && status_ != Status::kOk) break;
    const auto ask = static_cast<uInt>(std::min(n - got, kMaxOut));
    strm_.next_out = dst + got;
    strm_.avail_out = ask;
    const int ret = inflate(&strm_, Z_NO_FLUSH);
    got += ask - strm_.avail_out;
    if (ret == Z_STREAM_END) {
      in_member_ = false;
    } else if (ret == Z_BUF_ERROR) {  // no progress without more input
      if (file_ended_) status_ = Status::kTruncated;
    } else if (ret != Z_OK) {
      status_ = ret == Z_MEM_ERROR ? Status::kReadError : Status::kCorrupt;
    }
  }
  return got;
}

}  // namespace molt
