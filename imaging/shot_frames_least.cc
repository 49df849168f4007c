/*
 * Holds the frame-source function pointer that the frame fetcher installs; FetchShotFrameRows
 * calls it, or returns null while none is installed.
 */
#include "imaging/shot_frames_least.h"

#include <atomic>

namespace molt {
namespace {

// The pointer is atomic, so installing it and fetching frames from other threads do not race.
std::atomic<ShotFrameSource> frame_source{nullptr};

}  // namespace

void SetShotFrameSource(ShotFrameSource source) { frame_source.store(source); }

std::unique_ptr<ShotFrameRows> FetchShotFrameRows(const SceneStore& scene, int32_t shot,
                                                  int32_t frame) {
  // The pointer is loaded once, so the null test and the call use the same source.
  ShotFrameSource source = frame_source.load();
  return source ? source(scene, shot, frame) : nullptr;
}

}  // namespace molt
