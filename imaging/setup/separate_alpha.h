// Choosing or removing a shot's separate alpha sequence.
#pragma once

#include <cstdint>

#include "scene/scene_store.h"

namespace molt {

class ShotRuntimeTable;

// Asks for the alpha sequence of the shot (or, when the choice is cancelled, whether to remove
// the one it has) and reopens the shot. A shot whose roto is just its default spline is offered
// the binary-matte set-up. True when the shot changed.
bool ChooseSeparateAlpha(SceneStore& scene, ShotRuntimeTable& runtimes, int32_t shot);

}  // namespace molt
