// The images the matchers work on, taken from the shot's frame supply (the document's shot
// runtimes), their channel conversion, and the reference patterns cached per tracker.
#pragma once

#include <cstdint>
#include <memory>

#include "imaging/buffers/pixel_types.h"
#include "imaging/working/work_images.h"
#include "tracking/trk_cache_entry.h"

namespace molt {

class SceneDocument;
class TrkAxs;

// The shot's frame size (1920 x 1080 for a shot the supply does not know).
void TrackFrameSize(const SceneDocument& doc, int32_t shot, int32_t* width, int32_t* height);
// The centres of the first and last valid pixels of the frame, normalised: left, top, right,
// bottom (the whole frame for a shot the supply does not know).
void TrackImageBounds(const SceneDocument& doc, int32_t shot, int32_t frame, double out[4]);

// The 8-bit (blue, green, red) image of a frame rectangle; null when the shot has no runtime.
std::unique_ptr<RGB8Image> CoarseTrackImage(const SceneDocument& doc, int32_t shot,
                                            int32_t frame, const ImgRect& rect);
// The 16-bit image of a rectangle of the shot's tracking grid (magnified by SHOT_HIREZ);
// `reuse` may be an earlier one. Null when the shot has no runtime.
std::unique_ptr<RGB16Image> FineTrackImage(const SceneDocument& doc, int32_t shot, int32_t frame,
                                           const ImgRect& rect, int32_t width, int32_t height,
                                           std::unique_ptr<RGB16Image> reuse);

// TRACKER_CHANNEL: 1, 2, 3 copy red, green or blue to all three colours; 4 puts the
// luminance (R + 2G + B) / 4 in all three; 0 and 5 leave the image as it is.
void ConvertChannel8(RGB8Image* image, int32_t channel);
void ConvertChannel16(RGB16Image* image, int32_t channel);

// A cached reference pattern: the frame, rectangle and channel it was cut with, and the image.
template <typename Image>
struct CachedImage : CachedPattern {
  int32_t frame = -1;
  int32_t channel = -1;
  ImgRect rect{0, 0, 0, 0};
  std::unique_ptr<Image> image;

  bool Holds(int32_t f, const ImgRect& r, int32_t c) const {
    return image && frame == f && channel == c && rect.left == r.left && rect.top == r.top &&
           rect.right == r.right && rect.bottom == r.bottom;
  }
};

// The cached image of a slot when it was cut for that frame, rectangle and channel; else null.
template <typename Image>
Image* CachedFor(const std::unique_ptr<CachedPattern>& slot, int32_t frame, const ImgRect& rect,
                 int32_t channel) {
  auto* cached = dynamic_cast<CachedImage<Image>*>(slot.get());
  return cached && cached->Holds(frame, rect, channel) ? cached->image.get() : nullptr;
}

// Stores a new pattern in the slot (replacing what was there) and returns it.
template <typename Image>
Image* StorePattern(std::unique_ptr<CachedPattern>* slot, int32_t frame, const ImgRect& rect,
                    int32_t channel, std::unique_ptr<Image> image) {
  auto cached = std::make_unique<CachedImage<Image>>();
  cached->frame = frame;
  cached->rect = rect;
  cached->channel = channel;
  cached->image = std::move(image);
  Image* out = cached->image.get();
  *slot = std::move(cached);
  return out;
}

}  // namespace molt
