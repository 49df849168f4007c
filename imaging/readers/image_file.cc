// The single-image seam; see image_file.h.
#include "imaging/readers/image_file.h"

#include <atomic>

namespace molt {

namespace {
std::atomic<ImageFileReader> g_reader{nullptr};
}  // namespace

// A single atomic exchange, so the caller gets back exactly the dispatcher it replaced.
ImageFileReader SetImageFileReader(ImageFileReader reader) { return g_reader.exchange(reader); }

ImgBuffer* ReadImageFile(const char* path, const FrameReadParams& params) {
  // Loaded once, so the null test and the call use the same dispatcher.
  ImageFileReader reader = g_reader.load();
  return reader ? reader(path, params) : nullptr;
}

}  // namespace molt
