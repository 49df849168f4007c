// The preprocessor's entry for one frame: turning a source frame into the working frame that
// a frame request describes. This form processes little yet (every setting of the request but
// the colour map and the colour curves is taken as neutral), so that frames flow from readers through the fetcher to the views before
// the processing steps exist: a frame comes back as it was read, and a shot processed one field
// at a time (field modes 3 and 4) gets the chosen field line-doubled to full height.
#pragma once

#include <atomic>
#include <cstdint>

#include "imaging/buffers/img_buffer.h"
#include "imaging/requests/fetch_request.h"

namespace molt {

// 1 while the Image Preprocessor dialog or window is open, else 0; the fetcher's workers pass
// it to PrepProcessFrame. The same word as the frame fetcher's (FrameProcessorInteractive).
std::atomic<int32_t>& PrepInteractive();

// Makes PrepProcessFrame the frame fetcher's processor (imaging/fetch/frame_processor.h).
// Whoever opens shots calls it first: the scene document does when it is made.
void InstallFramePreprocessor();

// The working image for the request's frame from the source image, or null for a null source.
// keep_source 0: the source is the preprocessor's (released here unless it is the result);
// 1: it stays the caller's and is left intact (the result may be the source itself when
// nothing had to change). Field modes 3 and 4 give a FieldBuffer of twice the field's height
// over the even (3) or odd (4) source lines.
ImgBuffer* PrepProcessFrame(const FetchRequestHolder& holder, int32_t interactive,
                            ImgBuffer* source, int32_t keep_source, int32_t flags);

}  // namespace molt
