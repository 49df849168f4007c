/*
 * Adapters between the tracking step and the document's shot runtimes: the frame size, the valid
 * bounds, and 8- and 16-bit images cut for a rectangle, plus in-place channel conversion. Each
 * image request first looks up the shot's runtime and yields null without one, while the bounds
 * fall back to the default frame size instead. A 16-bit image is accepted only when its size
 * equals the requested rectangle. Channel conversion runs on a fetched image and overwrites the
 * three colour samples of every pixel with one value.
 */
#include "tracking/track/track_images.h"

#include "imaging/shot_runtime.h"
#include "scene/document/scene_document.h"

namespace molt {

void TrackFrameSize(const SceneDocument& doc, int32_t shot, int32_t* width, int32_t* height) {
  doc.shot_runtimes().FrameSize(shot, width, height);
}

void TrackImageBounds(const SceneDocument& doc, int32_t shot, int32_t frame, double out[4]) {
  if (ShotRuntime* runtime = doc.shot_runtimes().Find(shot)) {
    runtime->ValidRegion(frame, out);
    return;
  }
  // Without a runtime every frame is an empty image of the default size.
  const double w = ShotRuntime::kDefaultWidth, h = ShotRuntime::kDefaultHeight;
  // The frame spans -1 to 1, so a pixel is 2 / w wide and the first pixel's centre lies 1 / w in
  // from -1; for w = 1920 the left bound is about -0.99948.
  out[0] = 1 / w - 1;
  out[1] = 1 / h - 1;
  out[2] = 1 - 1 / w;
  out[3] = 1 - 1 / h;
}

std::unique_ptr<RGB8Image> CoarseTrackImage(const SceneDocument& doc, int32_t shot,
                                            int32_t frame, const ImgRect& rect) {
  ShotRuntime* runtime = doc.shot_runtimes().Find(shot);
  if (!runtime) return nullptr;
  return runtime->RGB8WorkImage(frame, &rect, nullptr);
}

std::unique_ptr<RGB16Image> FineTrackImage(const SceneDocument& doc, int32_t shot, int32_t frame,
                                           const ImgRect& rect, int32_t width, int32_t height,
                                           std::unique_ptr<RGB16Image> reuse) {
  // A missing runtime returns null before GetTrackImage is called, and the `reuse` image is then
  // destroyed with its unique_ptr.
  if (!doc.shot_runtimes().Find(shot)) return nullptr;
  auto image = doc.shot_runtimes().GetTrackImage(shot, frame, rect, width, height, std::move(reuse));
  // The matchers rely on the image being exactly the rectangle asked for.
  if (image && (image->width != rect.right - rect.left || image->height != rect.bottom - rect.top))
    return nullptr;
  return image;
}

void ConvertChannel8(RGB8Image* image, int32_t channel) {
  if (channel < 1 || channel > 4) return;
  for (int32_t y = 0; y < image->height; ++y) {
    uint8_t* p = image->Row(y);
    for (int32_t x = 0; x < image->width; ++x, p += 3) {
      uint8_t v;
      switch (channel) {
        // The 8-bit pixels are stored blue, green, red, so channel 1 (red) reads byte 2 and
        // channel 3 (blue) reads byte 0.
        case 1: v = p[2]; break;
        case 2: v = p[1]; break;
        case 3: v = p[0]; break;
        // The bytes are promoted to int, so the weighted sum, up to 4 × 255 = 1020, cannot wrap
        // before the division.
        default: v = static_cast<uint8_t>((p[0] + 2 * p[1] + p[2]) / 4); break;
      }
      p[0] = p[1] = p[2] = v;
    }
  }
}

void ConvertChannel16(RGB16Image* image, int32_t channel) {
  if (channel < 1 || channel > 4) return;
  for (int32_t y = 0; y < image->height; ++y) {
    uint16_t* p = image->At(0, y);
    // A 16-bit pixel has four samples with red first; the fourth is stepped over and never
    // written.
    for (int32_t x = 0; x < image->width; ++x, p += 4) {
      uint16_t v;
      switch (channel) {
        case 1: v = p[0]; break;
        case 2: v = p[1]; break;
        case 3: v = p[2]; break;
        // The sum reaches 4 × 65535 = 262140, so it is formed in 32 bits before dividing back into
        // 16.
        default: v = static_cast<uint16_t>((uint32_t{p[0]} + 2u * p[1] + p[2]) / 4); break;
      }
      p[0] = p[1] = p[2] = v;
    }
  }
}

}  // namespace molt
