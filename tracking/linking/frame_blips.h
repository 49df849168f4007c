// Spans over the per-frame blip lists for the linking and the peeling, which walk many blips
// of many frames: one store lookup per frame, then plain element reads (and, while the store
// makes no undo records, in-place writes). A span points straight into the list and is valid
// until that list changes.
#pragma once

#include <cstdint>

#include "tracking/blips/blip.h"

namespace molt {

class SceneDocument;

struct BlipSpan {
  Blip* data = nullptr;  // null when the frame has no blips
  int32_t count = 0;

  const Blip& operator[](int32_t i) const { return data[i]; }
  bool Has(int32_t i) const { return i >= 0 && i < count; }
};

// The blips of the frame; empty when the frame has no blip list.
BlipSpan ReadFrameBlips(SceneDocument& doc, int32_t shot, int32_t frame);

// Whether the frame is marked skipped in the shot's SHOT_SKIPFRAME list.
bool IsSkippedFrame(SceneDocument& doc, int32_t shot, int32_t frame);

}  // namespace molt
