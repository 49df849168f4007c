// A frame of a shot as the tracker operations read it: rows of float red, green and blue,
// divided by the image's white scale. This is the narrow accessor they need of the frame
// supply; the frame fetcher installs the source that fetches the frame (after the shot's late
// preprocessing) and reads its rows. Until one is installed no frame can be read.
#pragma once

#include <cstdint>
#include <memory>

#include "scene/scene_store.h"

namespace molt {

class ShotFrameRows {
 public:
  virtual ~ShotFrameRows() = default;
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  // Pixels [x, x + count) of the row (0 at the top) as 3 floats each into rgb; false when the
  // span lies outside the frame.
  virtual bool GetRowFloat(int32_t row, int32_t x, int32_t count, float* rgb) const = 0;
};

// Makes the frame of a shot, or null when it cannot be supplied.
using ShotFrameSource = std::unique_ptr<ShotFrameRows> (*)(const SceneStore& scene, int32_t shot,
                                                            int32_t frame);
void SetShotFrameSource(ShotFrameSource source);

// The frame through the installed source; null without one or when it cannot be supplied.
std::unique_ptr<ShotFrameRows> FetchShotFrameRows(const SceneStore& scene, int32_t shot,
                                                  int32_t frame);

}  // namespace molt
