// The seam through which the frame fetcher hands source frames to the image preprocessor,
// which lives above the imaging library. The preprocessor installs its entry at start-up
// (preprocess/prep_process_frame.h: InstallFramePreprocessor); until then frames pass through
// unprocessed.
#pragma once

#include <atomic>
#include <cstdint>

#include "imaging/buffers/img_buffer.h"
#include "imaging/requests/fetch_request.h"

namespace molt {

// Turns a source image into the working image the request describes. keep_source 0: the
// source is the processor's (it may return it, or release it and return another); 1: it stays
// the caller's and is left intact (the result may be the source itself). Null for a null
// source.
using FrameProcessor = ImgBuffer* (*)(const FetchRequestHolder& holder, int32_t interactive,
                                      ImgBuffer* source, int32_t keep_source, int32_t flags);

// Installs the processor (null: pass-through) and returns the previous one.
FrameProcessor SetFrameProcessor(FrameProcessor processor);

// Runs the installed processor on a copy of the request.
ImgBuffer* ProcessFrame(const FetchRequest& request, int32_t interactive, ImgBuffer* source,
                        int32_t keep_source, int32_t flags);

// 1 while the Image Preprocessor dialog or window is open, else 0; the fetcher's workers pass
// it to the processor.
std::atomic<int32_t>& FrameProcessorInteractive();

}  // namespace molt
