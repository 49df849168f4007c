/*
 * ReadFrameBlips returns a zero count whenever the frame's blip pointer is null, so callers can
 * loop without a null check.
 */
#include "tracking/linking/frame_blips.h"

#include "tracking/blips/blip_axs.h"

namespace molt {

BlipSpan ReadFrameBlips(SceneDocument& doc, int32_t shot, int32_t frame) {
  BlipAxs blips(doc);
  BlipSpan out;
  out.data = blips.MutableFrameBlips(shot, frame);
  out.count = out.data ? blips.BlipCount(shot, frame) : 0;
  return out;
}

bool IsSkippedFrame(SceneDocument& doc, int32_t shot, int32_t frame) {
  return BlipAxs(doc).IsSkipped(shot, frame);
}

}  // namespace molt
