// Questions about a shot row that the scene document, the projections and the solver ask:
// its camera, its stereo partner, its frame span and its padded plate width.
#pragma once

#include <cstdint>

#include "scene/scene_store.h"

namespace molt {

// The camera object of the shot (the object whose OBJ_SHOT is the shot and whose OBJ_PARENT
// is itself); -1 when there is none.
int32_t CameraOfShot(const SceneStore& scene, int shot);

// The partner shot of a stereo pair: the next shot for a left-eye shot (SHOT_STEREO 1), the
// previous one for a right-eye shot (2), provided it has the complementary SHOT_STEREO and
// the same SHOT_START and SHOT_END; -1 otherwise.
int32_t StereoPartnerShot(const SceneStore& scene, int shot);
bool IsStereoPair(const SceneStore& scene, int shot);

// Elements of a per-frame list of the shot: SHOT_FRAMECNT, doubled for field-interlaced shots
// (SHOT_INTLC 1 or 2), which have one element per field.
int32_t ShotFrameSpan(const SceneStore& scene, int shot);

// (1 + left padding + right padding) x SHOT_PLATEW x SHOT_SQEZ, in the plate width's unit.
double PaddedPlateWidth(const SceneStore& scene, int shot);

}  // namespace molt
