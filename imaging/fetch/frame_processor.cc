// The preprocessor seam; see frame_processor.h.
#include "imaging/fetch/frame_processor.h"

namespace molt {

namespace {

// Read and swapped atomically, so workers may run frames while another thread installs a
// processor; null passes frames through.
std::atomic<FrameProcessor> g_processor{nullptr};

}  // namespace

FrameProcessor SetFrameProcessor(FrameProcessor processor) {
  return g_processor.exchange(processor);
}

ImgBuffer* ProcessFrame(const FetchRequest& request, int32_t interactive, ImgBuffer* source,
                        int32_t keep_source, int32_t flags) {
  FrameProcessor processor = g_processor.load();
  // Without a processor the caller gets back its own source buffer, whatever keep_source says.
  if (!processor) return source;
  FetchRequestHolder holder(request);
  return processor(holder, interactive, source, keep_source, flags);
}

std::atomic<int32_t>& FrameProcessorInteractive() {
  // A function-local static, so it is initialised once, on first use, even under concurrent calls.
  static std::atomic<int32_t> interactive{0};
  return interactive;
}

}  // namespace molt
