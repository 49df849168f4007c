// The two readers that read no footage:
//   NullReader   no footage at all (an empty name, a missing file, a file no reader opens):
//                1920 x 1080, 10 frames, every frame an empty placeholder; type '0', which
//                owners take as "no reader"
//   EmptyReader  a generated empty shot described entirely by its name,
//                "empty_shot_<width>_<height>_<aspect>_<frames>_<rate>" (the shot cache writes
//                such names in place of footage that went missing); type 'e'
#pragma once

#include <cstdint>

#include "imaging/readers/reader.h"

namespace molt {

// The "defaultFPS" preference (Default frame rate) of both readers' frame rate.
inline constexpr int32_t kDefaultFpsPref = 327;

class NullReader : public Reader {
 public:
  // Opens without looking at anything.
  bool Open(StringBuf& file_name) override;
  int32_t Width() const override;
  int32_t Height() const override;
  // The "defaultFPS" preference, read at each call.
  double FrameRate() const override;
  double Aspect() const override;
  int32_t FrameCount() const override;
  int32_t TypeCode() const override;
  bool IsThreadSafe() const override;
  ImgBuffer* ReadFrame(int32_t index, const FrameReadParams& params) override;
};

class EmptyReader : public Reader {
 public:
  // 1920 x 1080, aspect 16/9, 10 frames at the "defaultFPS" rate until Open.
  EmptyReader();

  // Parses "empty_shot_%d_%d_%lg_%d_%lg" (width, height, aspect, frame count, rate) from the
  // text it is given, the file part of the shot's name with its dots. A negative aspect v is a
  // pixel aspect: the image aspect is width / height x (-v). False when fewer than five
  // values are read, when a number does not fit, or when the size is not positive or the frame
  // count negative; the reader then keeps its defaults. Reads no side file.
  bool Open(StringBuf& file_name) override;
  int32_t Width() const override;
  int32_t Height() const override;
  double FrameRate() const override;
  double Aspect() const override;
  int32_t FrameCount() const override;
  int32_t TypeCode() const override;
  bool IsThreadSafe() const override;
  ImgBuffer* ReadFrame(int32_t index, const FrameReadParams& params) override;

 private:
  int32_t width;
  int32_t height;
  int32_t frameCount;
  double aspect;
  double frameRate;
  int32_t typeCode;
};

}  // namespace molt
