// What every still reader shares: making the image buffer a header asks for (refusing sizes
// the buffers cannot hold instead of handing back a placeholder), holding it while rows are
// read, and reporting damage. Readers run on fetcher threads, so a failure goes to the error
// log and the status line ("<reader title>: <text>: <path>") and never to a box.
#pragma once

#include <cstdint>
#include <memory>

#include "imaging/buffers/img_buffer.h"
#include "imaging/readers/reader.h"

namespace molt {

// The largest width or height a reader accepts from a file header.
inline constexpr int64_t kMaxImageSide = 1 << 20;

// A buffer under construction: released (and so destroyed) unless handed out by release().
struct BufferRelease {
  void operator()(ImgBuffer* image) const {
    image->AddRef();
    image->Release();
  }
};
using BufferHold = std::unique_ptr<ImgBuffer, BufferRelease>;

// A colour buffer of the size, depth mode and source depth (NewImgBufferOfDepth), or null
// when a side is not positive, beyond kMaxImageSide, or the samples cannot be had.
ImgBuffer* NewReaderBuffer(int64_t width, int64_t height, int32_t depth_mode,
                           int32_t src_depth);

// Posts "<title>: <text>: <path>" to the error log; returns null for the caller's return.
std::nullptr_t ReportReadFailure(const char* title, const char* text, const char* path);
// Posts "<title>: <text>: <path>" to the error log; returns false.
bool ReportWriteFailure(const char* title, const char* text, const char* path);

// A decoder of a whole file in memory; `name` labels its reports.
using MemoryDecoder = ImgBuffer* (*)(const uint8_t* data, size_t size,
                                     const FrameReadParams& params, const char* name);
// Loads the file whole and decodes it; a file that cannot be loaded is reported under `title`.
ImgBuffer* ReadFileWith(const char* path, const FrameReadParams& params, MemoryDecoder decode,
                        const char* title);

}  // namespace molt
