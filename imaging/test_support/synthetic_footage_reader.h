// Base of the footage readers that tests and benchmarks make up: frames of a fixed size and
// count at 24 frames a second, with square pixels; a subclass supplies ReadFrame (and file
// names where it poses as a numbered sequence).
#pragma once

#include <cstdint>

#include "imaging/readers/reader.h"

namespace molt {

class SyntheticFootageReader : public Reader {
 public:
  SyntheticFootageReader(int32_t width, int32_t height, int32_t frames, bool thread_safe = true)
      : width_(width), height_(height), frames_(frames), thread_safe_(thread_safe) {}

  bool Open(StringBuf&) override { return true; }
  int32_t Width() const override { return width_; }
  int32_t Height() const override { return height_; }
  double FrameRate() const override { return 24; }
  double Aspect() const override { return double(width_) / height_; }
  int32_t FrameCount() const override { return frames_; }
  int32_t TypeCode() const override { return kIflReaderType; }
  bool IsThreadSafe() const override { return thread_safe_; }

 private:
  int32_t width_, height_, frames_;
  bool thread_safe_;
};

}  // namespace molt
