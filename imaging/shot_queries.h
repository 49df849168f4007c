// Questions about a shot row that the scene document, the projections and the solver ask:
// its camera, its stereo partner, its frame span, its padded plate width and its camera's
// tuning constants.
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

// The partner of a stereo pair by eye alone: the next shot for a left eye, the previous one
// for a right eye, when it has the other eye; -1 otherwise. (StereoPartnerShot also needs the
// same frame range.)
int32_t StereoPartnerOf(const SceneStore& scene, int shot);

// The tuning-constant lookup (set id, four-character code packed first character highest) ->
// integer, which the automatic feature detection installs at start-up; without it every
// constant reads 0.
using TuningIntLookup = int32_t (*)(int32_t set, uint32_t code);
void SetTuningIntLookup(TuningIntLookup lookup);
// The integer tuning constant "mest" of the tuning set (OBJ_COCO) of the shot's camera; 0
// without a camera.
int32_t TuningMest(const SceneStore& scene, int shot);

}  // namespace molt
