// The progress fields of a blip run that the linking shares with the blip finder and the
// progress display: the frame being processed, the number shown for the shot's first frame,
// and the cancel flag the display sets.
#pragma once

#include <cstdint>

namespace molt {

class SceneDocument;

bool BlipRunCancelled(const SceneDocument& doc);
void SetBlipRunFrame(SceneDocument& doc, int32_t frame);
void SetBlipRunFrameBase(SceneDocument& doc, int32_t base);

}  // namespace molt
