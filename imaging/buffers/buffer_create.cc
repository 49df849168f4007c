// Buffer creation; see buffer_create.h.
#include "imaging/buffers/buffer_create.h"

#include "imaging/buffers/colour_buffers.h"
#include "imaging/buffers/grey_buffers.h"
#include "imaging/buffers/half_buffers.h"
#include "imaging/buffers/placeholder_buffers.h"

namespace molt {

namespace {

// The buffer when it got its samples, else an empty placeholder of its size in its place.
template <class B>
ImgBuffer* OrEmpty(B* buffer) {
  // Null samples mean the buffer got none; the placeholder keeps the requested size, and the
  // failed buffer is deleted here so no caller holds it.
  if (buffer->Pixels()) return buffer;
  int32_t width = buffer->Wid(), height = buffer->Hei();
  delete buffer;
  return new EmptyImgBuffer(width, height);
}

}  // namespace

ImgBuffer* NewGeneric24OrEmpty(int32_t width, int32_t height, uint8_t* memory) {
  return OrEmpty(new Generic24(width, height, memory));
}
ImgBuffer* NewGeneric48OrEmpty(int32_t width, int32_t height, uint16_t* memory) {
  return OrEmpty(new Generic48(width, height, memory));
}
ImgBuffer* NewMono24OrEmpty(int32_t width, int32_t height, uint8_t* memory) {
  return OrEmpty(new Mono24(width, height, memory));
}
ImgBuffer* NewMono48OrEmpty(int32_t width, int32_t height, uint16_t* memory) {
  return OrEmpty(new Mono48(width, height, memory));
}
ImgBuffer* NewGenericFloatOrEmpty(int32_t width, int32_t height, float white, float* memory) {
  return OrEmpty(new GenericFloat(width, height, white, memory));
}
ImgBuffer* NewMonoFloatOrEmpty(int32_t width, int32_t height, float white, float* memory) {
  return OrEmpty(new MonoFloat(width, height, white, memory));
}
ImgBuffer* NewGenericHalfOrEmpty(int32_t width, int32_t height, float white, uint16_t* memory) {
  return OrEmpty(new GenericHalf(width, height, white, memory));
}
ImgBuffer* NewMonoHalfOrEmpty(int32_t width, int32_t height, float white, uint16_t* memory) {
  return OrEmpty(new MonoHalf(width, height, white, memory));
}

ImgBuffer* NewImgBufferOfDepth(int32_t width, int32_t height, int32_t depth_mode,
                               int32_t src_depth) {
  // With depth_mode -1 the source depth decides: (-1, kDepthFloat) gives a GenericFloat with white
  // 1.0, while (kDepth16, kDepthFloat) gives a Generic48 whose source depth is still kDepthFloat.
  int32_t code = depth_mode == -1 ? src_depth : depth_mode;
  ImgBuffer* buffer;
  switch (code) {
    case kDepth16:
      buffer = NewGeneric48OrEmpty(width, height, nullptr);
      break;
    case kDepthHalf:
    case 100:
      buffer = NewGenericHalfOrEmpty(width, height, 1.0f, nullptr);
      break;
    case kDepthFloat:
      buffer = NewGenericFloatOrEmpty(width, height, 1.0f, nullptr);
      break;
    // Any other code, kDepth8 included, gives a 24-bit colour buffer.
    default:
      buffer = NewGeneric24OrEmpty(width, height, nullptr);
      break;
  }
  buffer->SetSourceDepth(src_depth);
  return buffer;
}

ImgBuffer* NewImgBufferLike(int32_t width, int32_t height, const ImgBuffer* like) {
  const bool mono = like->IsMono() != 0;
  const float white = like->WhiteScale();
  ImgBuffer* buffer;
  // Kind 0 is integer samples, 2 float (GenericFloat reports 2), anything else half; only the half
  // and float classes take the white scale.
  switch (like->FloatKind()) {
    case 0:
      if (like->Is16Bit()) {
        buffer = mono ? NewMono48OrEmpty(width, height, nullptr)
                      : NewGeneric48OrEmpty(width, height, nullptr);
      } else {
        buffer = mono ? NewMono24OrEmpty(width, height, nullptr)
                      : NewGeneric24OrEmpty(width, height, nullptr);
      }
      break;
    case 2:
      buffer = mono ? NewMonoFloatOrEmpty(width, height, white, nullptr)
                    : NewGenericFloatOrEmpty(width, height, white, nullptr);
      break;
    default:
      buffer = mono ? NewMonoHalfOrEmpty(width, height, white, nullptr)
                    : NewGenericHalfOrEmpty(width, height, white, nullptr);
      break;
  }
  // An empty placeholder returned on failure gets the metadata too.
  buffer->CopyMetaFrom(like);
  return buffer;
}

ImgBuffer* NewImgBufferAlias(ImgBuffer* src) {
  PixelAccess access;
  void* pixels = nullptr;
  uint8_t* alpha_plane = nullptr;
  // Nothing has been allocated yet, so an early null return leaks nothing.
  if (!src || !src->GetPixelAccess(&access, &pixels, &alpha_plane) || !pixels) return nullptr;
  const int32_t w = access.width, h = access.height;
  // The view's white scale follows its source (the access record does not carry it), so that
  // a view of a scaled half or float frame reads the same values as the frame.
  const float white = src->WhiteScale();
  ImgBuffer* view = nullptr;
  // Only 3 or 1 channels with the four sample types here make a view; any other combination leaves
  // view null and the function returns null.
  if (access.channels == 3) {
    switch (access.sampleType) {
      case kDepth8:
        // The memory is borrowed, so OrEmpty keeps the view's class.
        view = NewGeneric24OrEmpty(w, h, static_cast<uint8_t*>(pixels));
        break;
      case kDepth16:
        view = NewGeneric48OrEmpty(w, h, static_cast<uint16_t*>(pixels));
        break;
      case kDepthHalf:
        view = NewGenericHalfOrEmpty(w, h, white, static_cast<uint16_t*>(pixels));
        break;
      case kDepthFloat:
        view = NewGenericFloatOrEmpty(w, h, white, static_cast<float*>(pixels));
        break;
    }
  } else if (access.channels == 1) {
    switch (access.sampleType) {
      case kDepth8:
        view = NewMono24OrEmpty(w, h, static_cast<uint8_t*>(pixels));
        break;
      case kDepth16:
        view = NewMono48OrEmpty(w, h, static_cast<uint16_t*>(pixels));
        break;
      case kDepthHalf:
        view = NewMonoHalfOrEmpty(w, h, white, static_cast<uint16_t*>(pixels));
        break;
      case kDepthFloat:
        view = NewMonoFloatOrEmpty(w, h, white, static_cast<float*>(pixels));
        break;
    }
  }
  if (!view) return nullptr;
  view->SetSourceDepth(access.sampleType);
  view->CopyMetaFrom(src);
  // SetOwner ties src's lifetime to the view.
  view->SetOwner(src);
  view->SetAlphaPlane(alpha_plane, 0);  // null: alpha mode -1, as the source has none
  return view;
}

}  // namespace molt
