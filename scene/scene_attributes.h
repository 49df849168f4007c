// Small operations on the scene's own attributes that are not tied to the shot-access facet:
// the scene info text, and the hook through which the hierarchy tracker re-derives an object's
// channels when the scene's tracking direction changes. The facet's operations on scene
// attributes are declared in scene/shot_axs.h.
#pragma once

#include <cstdint>

#include "foundation/string_buf.h"
#include "scene/scene_store.h"

namespace molt {

// Stored in front of the scene info text, so that the text is told from older free-form notes.
inline constexpr char kSceneInfoPrefix[] = "[[MOLTRAVE_SCENE_INFO]]: ";

// The info text (SCENE_FINFO) without its prefix: the stored text minus as many leading bytes
// as the prefix is long, so empty when it is shorter. An absent attribute reads as empty.
void GetSceneInfo(const SceneStore& scene, StringBuf* out);
// Stores the prefix followed by the text.
void SetSceneInfo(SceneStore& scene, const char* text);

// Re-derives the hierarchy channel data of one object (a row of kind OBJECT) for a tracking
// direction (zero and non-zero are the two directions). The hierarchy tracker installs it at
// start-up; while none is installed a direction change only stores the direction.
using GeoHDirectionHook = void (*)(SceneStore& scene, int32_t object, int32_t direction);
void SetGeoHDirectionHook(GeoHDirectionHook hook);
GeoHDirectionHook GetGeoHDirectionHook();

}  // namespace molt
