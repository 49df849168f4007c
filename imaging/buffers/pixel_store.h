// What the pixel classes share about their sample memory: taking it (borrowed, parked or new),
// giving it back, and copying borrowed memory into a block of their own. Internal to the
// buffer classes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "imaging/buffers/img_buffer.h"
#include "imaging/buffers/sample_parking.h"

namespace molt {

// Sample memory of a new buffer of width x height with `channels` samples of T per pixel.
// Given memory is borrowed (*owns 0); otherwise the block comes from the parking slot or
// malloc (*owns 1). Null when the size is refused or there is no memory; *stride is the row
// step in samples and *bytes the block's size.
template <class T>
T* TakeSamples(int32_t width, int32_t channels, int32_t height, T* memory, ParkingSlotId slot,
               int32_t* stride, int32_t* owns, int64_t* bytes) {
  *owns = 1;
  if (!SampleLayout(width, channels, height, sizeof(T), stride, bytes)) return nullptr;
  if (memory) {
    *owns = 0;
    return memory;
  }
  return static_cast<T*>(TakeSampleBlock(slot, *bytes));
}

// Parks an owned block at the end of a buffer's life.
inline void GiveBackSamples(void* pixels, int32_t owns, ParkingSlotId slot, int32_t stride,
                            int32_t height, int32_t sample_bytes) {
  if (owns && pixels)
    ParkSampleBlock(slot, pixels, static_cast<int64_t>(stride) * height * sample_bytes);
}

// Replaces borrowed samples by a private copy in a new malloc block; false (nothing changed)
// when there is no memory for it.
template <class T>
bool CopySamplesPrivate(T** pixels, int32_t* owns, int32_t stride, int32_t height) {
  if (*owns || !*pixels) return true;
  size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height) * sizeof(T);
  T* copy = static_cast<T*>(malloc(bytes ? bytes : 1));
  if (!copy) return false;
  memcpy(copy, *pixels, bytes);
  *pixels = copy;
  *owns = 1;
  return true;
}

// GetPixelAccess of a pixel class: fills each non-null argument.
inline int32_t FillPixelAccess(PixelAccess* access, void** pixels_out, uint8_t** alpha_out,
                               int32_t sample_type, int32_t sample_bytes, int32_t channels,
                               int32_t width, int32_t height, int32_t stride, void* pixels,
                               uint8_t* alpha) {
  if (access) {
    *access = {sample_type, sample_bytes,          channels,      width,
               height,      stride * sample_bytes, alpha ? 1 : 0, alpha ? width : 0};
  }
  if (pixels_out) *pixels_out = pixels;
  if (alpha_out) *alpha_out = alpha;
  return 1;
}

// width x height x bytes_per_pixel for PixelBytes, formed in 64 bits; a refused size (whose
// buffer has no samples) counts as 0.
inline int32_t ChargedBytes(int32_t width, int32_t height, int32_t bytes_per_pixel) {
  int64_t bytes = static_cast<int64_t>(width) * height * bytes_per_pixel;
  return bytes >= 0 && bytes <= kMaxBufferBytes ? static_cast<int32_t>(bytes) : 0;
}

// An EmptyImgBuffer of the size of `like`, with its source depth, frame and metadata: what a
// Clone hands out when it cannot have memory of its own.
ImgBuffer* NewEmptyStandIn(const ImgBuffer& like);

// The end of every pixel class's Clone: the copy, made on the source's borrowed samples, takes
// the source's alpha plane as borrowed and makes everything private. When that fails (no
// memory) the copy must not outlive what it borrows, so an empty stand-in is returned instead.
template <class B>
ImgBuffer* FinishClone(const ImgBuffer& source, B* copy) {
  copy->SetAlphaPlane(source.AlphaPlane(), 0);
  copy->MakePrivate();
  bool alpha_private = !source.AlphaPlane() || copy->AlphaPlane() != source.AlphaPlane();
  if (!copy->OwnsPixels() || !alpha_private) {
    delete copy;
    return NewEmptyStandIn(source);
  }
  copy->CopyDescriptionFrom(source);
  return copy;
}

}  // namespace molt
