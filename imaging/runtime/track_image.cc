// The tracking image of a window of a frame: the shot's resampling choice (SHOT_HIREZ, the
// factor, and SHOT_SUPVFILT, the filter) picks the magnification; see shot_runtime.h.
#include "imaging/buffers/placeholder_buffers.h"
#include "imaging/shot_runtime.h"
#include "imaging/working/magnify.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"

namespace molt {

std::unique_ptr<RGB16Image> ShotRuntimeTable::GetTrackImage(
    int shot, int32_t frame, const ImgRect& window, int32_t known_width, int32_t known_height,
    std::unique_ptr<RGB16Image> reuse) const {
  ShotRuntime* runtime = At(shot);
  if (!runtime || !scene_) {
    EmptyImgBuffer empty(ShotRuntime::kDefaultWidth, ShotRuntime::kDefaultHeight);
    return MakeRGB16Image(empty, frame, 0, &window);
  }
  const int32_t factor = SafeStoreInt(*scene_, 0, SHOT, shot, SHOT_HIREZ);
  const int32_t filter = SafeStoreInt(*scene_, 0, SHOT, shot, SHOT_SUPVFILT);
  // Only 4 and 8 are magnifications; any other factor (1 is "No resampling", and scripts may
  // set anything) is the plain working image, whatever the filter.
  if (factor != 4 && factor != 8) return runtime->RGB16WorkImage(frame, &window);
  if (known_width <= 0) runtime->FrameSize(&known_width, &known_height);
  const FrameWindowSource source = [runtime, frame](const ImgRect& frame_window) {
    return runtime->RGB16WorkImage(frame, &frame_window);
  };
  switch (filter) {
    case 1:
      return MagnifyFiltered(source, window, factor, ResampleKernel::kLanczos2, known_width,
                             known_height, std::move(reuse));
    case 2:
      return MagnifyFiltered(source, window, factor, ResampleKernel::kLanczos3, known_width,
                             known_height, std::move(reuse));
    case 3:
      return MagnifyFiltered(source, window, factor, ResampleKernel::kMitchell, known_width,
                             known_height, std::move(reuse));
    default:
      return MagnifyLinear(source, window, factor, known_width, known_height, std::move(reuse));
  }
}

}  // namespace molt
