// Making image buffers. Readers, the preprocessor, the frame fetcher and the writers make
// buffers through these functions instead of the constructors: they choose the class, turn a
// failed allocation (or a refused size) into an EmptyImgBuffer of the requested size, and make
// views that share another buffer's samples. Every buffer returned has count 0.
#pragma once

#include <cstdint>

#include "imaging/buffers/img_buffer.h"

namespace molt {

// One class each. With memory given, the buffer borrows it and the creator always returns the
// requested class; without, an allocation failure gives an EmptyImgBuffer.
ImgBuffer* NewGeneric24OrEmpty(int32_t width, int32_t height, uint8_t* memory);
ImgBuffer* NewGeneric48OrEmpty(int32_t width, int32_t height, uint16_t* memory);
ImgBuffer* NewMono24OrEmpty(int32_t width, int32_t height, uint8_t* memory);
ImgBuffer* NewMono48OrEmpty(int32_t width, int32_t height, uint16_t* memory);
ImgBuffer* NewGenericFloatOrEmpty(int32_t width, int32_t height, float white, float* memory);
ImgBuffer* NewMonoFloatOrEmpty(int32_t width, int32_t height, float white, float* memory);
ImgBuffer* NewGenericHalfOrEmpty(int32_t width, int32_t height, float white, uint16_t* memory);
ImgBuffer* NewMonoHalfOrEmpty(int32_t width, int32_t height, float white, uint16_t* memory);

// A colour buffer for a reader: depth code = depth_mode, or src_depth when depth_mode is -1;
// 1 Generic48, 2 (or 100) GenericHalf, 3 GenericFloat (white scale 1.0), anything else
// Generic24. Its source depth is src_depth.
ImgBuffer* NewImgBufferOfDepth(int32_t width, int32_t height, int32_t depth_mode,
                               int32_t src_depth);

// A buffer of the given size with the sample kind, channel count and white scale of `like`,
// and its metadata (not its source depth, frame or alpha).
ImgBuffer* NewImgBufferLike(int32_t width, int32_t height, const ImgBuffer* like);

// A view sharing the samples (and the alpha plane) of `src`: writing through either changes
// both. It holds a reference on src (its owner), so src lives as long as the view. Its source
// depth is src's sample type, its metadata src's. Half and float views carry src's white
// scale. Null for null, and for buffers without direct access (placeholders, wrappers).
ImgBuffer* NewImgBufferAlias(ImgBuffer* src);

}  // namespace molt
