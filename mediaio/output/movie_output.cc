// The base bodies of the writer interface.
#include "mediaio/output/movie_output.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace molt {

BaseMovieOutput::~BaseMovieOutput() = default;

// Plane rows are read in reverse: frame row k takes plane row height - 1 - k. For example 0 gives
// grey 255, 1 gives 0, and 0.5 gives lround(127.5) = 128, whose complement is 127.
void FloatMaskToRGBA32(const float* plane, int32_t width, int32_t height, uint8_t* frame) {
  for (int32_t k = 0; k < height; ++k) {
    const float* src = plane + static_cast<size_t>(height - 1 - k) * width;
    uint8_t* dst = frame + static_cast<size_t>(k) * width * 4;
    for (int32_t x = 0; x < width; ++x) {
      // Values outside 0..1 wrap in the low byte, as the frames have always been made.
      const long v = std::lround(255.0 * src[x]);
      const uint8_t grey = static_cast<uint8_t>(~static_cast<uint8_t>(v & 0xFF));
      dst[4 * x + 0] = grey;
      dst[4 * x + 1] = grey;
      dst[4 * x + 2] = grey;
      dst[4 * x + 3] = 255;
    }
  }
}

int32_t BaseMovieOutput::WriteFloatMask(const float* plane) {
  // A null plane or a zero size gives 0 and nothing is written.
  if (plane == nullptr || width <= 0 || height <= 0) return 0;
  std::vector<uint8_t> frame;
  // A failed allocation returns 0 instead of letting the exception leave the writer interface.
  try {
    frame.resize(static_cast<size_t>(width) * height * 4);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  FloatMaskToRGBA32(plane, width, height, frame.data());
  return WriteRGBA32(frame.data());
}

// The base answers: no settings to ask, not a movie, WriteFrame allowed on several threads, no
// alpha.
void BaseMovieOutput::EditSettings(void*, StringBuf&) {}
int32_t BaseMovieOutput::HasSettings() { return 0; }
int32_t BaseMovieOutput::IsMovie() { return 0; }
int32_t BaseMovieOutput::ParallelSafe() { return 1; }
int32_t BaseMovieOutput::AlphaSupport() { return 0; }

}  // namespace molt
