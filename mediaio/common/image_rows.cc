// Writer rows from image buffers.
#include "mediaio/common/image_rows.h"

#include <cstring>
#include <vector>

namespace molt {

bool HasWideSamples(const ImgBuffer& image) {
  return image.FloatKind() != 0 || image.Is16Bit() != 0;
}

// Only alpha mode 1 with a plane present reads the plane; modes 0 and -1, or no plane, give w
// bytes of 255.
void AlphaRowOrOpaque(const ImgBuffer& image, int32_t y, uint8_t* alpha) {
  const int32_t w = image.Wid();
  if (image.AlphaMode() == 1 && image.AlphaPlane() != nullptr) {
    image.GetAlphaRow(0, y, w, alpha);
  } else {
    std::memset(alpha, 255, w);
  }
}

void PackedRow8(const ImgBuffer& image, int32_t y, bool alpha, uint8_t* out, uint8_t* scratch) {
  const int32_t w = image.Wid();
  // scratch is split: the first 3 x width bytes take the colour row, the next width bytes the
  // alpha row, hence width x 4.
  uint8_t* bgr = scratch;
  uint8_t* a = scratch + static_cast<size_t>(w) * 3;
  image.GetRowRGB24(0, y, w, bgr);
  if (alpha) AlphaRowOrOpaque(image, y, a);
  const int step = alpha ? 4 : 3;
  for (int32_t x = 0; x < w; ++x) {
    uint8_t* p = out + static_cast<size_t>(x) * step;
    // The colour row comes blue, green, red and is written red, green, blue.
    p[0] = bgr[3 * x + 2];
    p[1] = bgr[3 * x + 1];
    p[2] = bgr[3 * x + 0];
    if (alpha) p[3] = a[x];
  }
}

void PackedRow16(const ImgBuffer& image, int32_t y, bool alpha, uint16_t* out,
                 uint16_t* scratch) {
  const int32_t w = image.Wid();
  // scratch receives 4 samples a pixel; only the first three are copied, and alpha comes from the
  // plane instead of the fourth.
  image.GetRowRGBA64(0, y, w, scratch);
  std::vector<uint8_t> a;
  if (alpha) {
    a.resize(w);
    AlphaRowOrOpaque(image, y, a.data());
  }
  const int step = alpha ? 4 : 3;
  for (int32_t x = 0; x < w; ++x) {
    uint16_t* p = out + static_cast<size_t>(x) * step;
    p[0] = scratch[4 * x + 0];
    p[1] = scratch[4 * x + 1];
    p[2] = scratch[4 * x + 2];
    // x 257 spreads a byte over 16 bits: 255 becomes 65535, 128 becomes 32896.
    if (alpha) p[3] = static_cast<uint16_t>(a[x] * 257);
  }
}

void NormalisedRowFloat(const ImgBuffer& image, int32_t y, float* out) {
  const int32_t w = image.Wid();
  image.GetRowFloat(0, y, w, out);
  const float white = image.WhiteScale();
  // Skipped at scale 1; otherwise each of the 3 x width samples is scaled, e.g. 0.5 at scale 2
  // becomes 1.0.
  if (white != 1.0f) {
    for (int32_t i = 0; i < 3 * w; ++i) out[i] *= white;
  }
}

}  // namespace molt
