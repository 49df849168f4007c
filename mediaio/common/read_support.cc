// Reader buffers and failure reports.
#include "mediaio/common/read_support.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/display_path.h"
#include "foundation/error_log.h"
#include "foundation/string_buf.h"
#include "imaging/buffers/buffer_create.h"
#include "mediaio/common/byte_source.h"

namespace molt {

ImgBuffer* NewReaderBuffer(int64_t width, int64_t height, int32_t depth_mode,
                           int32_t src_depth) {
  // Sides are checked while still 64-bit, so a header value such as 2^32 + 1 cannot become a small
  // int32 in the cast below.
  if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) {
    return nullptr;
  }
  ImgBuffer* image = NewImgBufferOfDepth(static_cast<int32_t>(width),
                                         static_cast<int32_t>(height), depth_mode, src_depth);
  // GetPixelAccess returning 0 marks a placeholder; it is dropped through BufferHold so the caller
  // sees a usable buffer or null.
  if (image != nullptr && image->GetPixelAccess(nullptr, nullptr, nullptr) == 0) {
    // A placeholder stands for a refused size or failed allocation.
    BufferHold drop(image);
    return nullptr;
  }
  return image;
}

namespace {
void Post(const char* title, const char* text, const char* path) {
  StringBuf line;
  // A null path leaves the last field empty; otherwise the path is shown through DisplayPath.
  line.Format("%s: %s: %s", title, text, path ? DisplayPath(path).Text() : "");
  PostError(line.Text());
  // Setting MOLT_DEBUG_MEDIA to any value also echoes the line to stderr.
  if (getenv("MOLT_DEBUG_MEDIA")) fprintf(stderr, "%s\n", line.Text());
}
}  // namespace

// Returning null lets a reader fail in one statement: return ReportReadFailure(...).
std::nullptr_t ReportReadFailure(const char* title, const char* text, const char* path) {
  Post(title, text, path);
  return nullptr;
}

ImgBuffer* ReadFileWith(const char* path, const FrameReadParams& params, MemoryDecoder decode,
                        const char* title) {
  std::vector<uint8_t> bytes;
  const char* error = nullptr;
  // Only load failures are reported here, with LoadWholeFile's reason; the decoder reports its
  // own, with the path as its name.
  if (!LoadWholeFile(path, &bytes, &error)) return ReportReadFailure(title, error, path);
  // The bytes are freed when this returns, so the decoder must not keep pointers into them.
  return decode(bytes.data(), bytes.size(), params, path);
}

bool ReportWriteFailure(const char* title, const char* text, const char* path) {
  Post(title, text, path);
  return false;
}

}  // namespace molt
