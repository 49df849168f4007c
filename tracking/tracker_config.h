// Tuning overrides of a camera or moving object and the blip-finding parameters of a shot:
// the values feature detection and linking take from the scene rather than from the tuning
// constants.
#pragma once

#include <cstdint>

#include "scene/scene_store.h"

namespace molt {

// The tuning-constant set new objects get: constant "dcor" of set "glob".
int32_t DefaultObjectConfigSet();

// Copies every constant that the object's set (OBJ_COCO) defines into the attributes it
// overrides: the object's linking parameters (OBJ_LINKPAR) and its shot's blip parameters
// (SHOT_BLIPAR). Constants the set does not define leave their attribute unchanged.
void ApplyTrackerConfigOverrides(SceneStore& scene, int object);

// Groups of InitBlipParams: the spot-finding parameters (SHOT_BLIPAR elements 0, 1 and 4 to
// 9) and the edge and corner parameters (10 to 20).
inline constexpr int kBlipSpotParams = 1;
inline constexpr int kBlipEdgeParams = 2;
inline constexpr int kBlipAllParams = 3;

// Writes the default blip-finding parameters of the chosen groups into the shot's SHOT_BLIPAR
// table, each with the datum type detection reads it as (BlipAxs::SetDefaultBlipParams).
void InitBlipParams(SceneStore& scene, int shot, int groups);

}  // namespace molt
