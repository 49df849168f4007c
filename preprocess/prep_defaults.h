// The image preprocessor's part of a shot's set-up: its lens parameters, its stabiliser and
// the processed image's aspect and size. New shots are made with them, and the preprocessor
// windows use them to start over. Writes go through the store's undoable operations.
//
// The aspect step here knows the preprocessor's padding and subsampling; crop and output-size
// settings join it with the preprocessor itself.
#pragma once

#include "imaging/shot_runtime.h"
#include "scene/scene_store.h"

namespace molt {

// Every lens-parameter channel of the shot's preprocessor lens kind (shot attribute 120) back
// to its default, and the unused slots up to 287 emptied.
void ResetPrepLens(SceneStore& scene, int shot);

// Sets the preprocessor's lens kind (1 to 12), keeping the parameters where the kinds share
// them ({2, 6}, {3, 7}, {5, 8}, {9 .. 12}), converting them from the merged anamorphic kinds
// (5, 8: one set of nine coefficients) to the anamorphic ones (3, 7: an x and a y set, both
// from that set), and resetting them otherwise. A kind outside 1 to 12 is a failed check and
// changes nothing.
void SetPreLensType(SceneStore& scene, int shot, int32_t type);

// The stabiliser's attributes (45 to 57): mode 0, frequency channel 4, maximum scale 2, motion
// adjustment (0, 0), scale adjustment 1, rotation adjustment 0, field of view pi/4, output
// 1920 x 1080 at 16/9, empty actual and reference paths. With `create` the channels are made
// anew; otherwise the existing channels lose their keys and get the defaults.
void ResetStabilizer(SceneStore& scene, int shot, int create);

// The working image's aspect (SHOT_ASPECT) from the reference aspect and the padding, and the
// processed output size (shot attributes 139 and 140) from the footage size, the padding and
// the subsampling.
void RegenAspect(SceneStore& scene, const ShotRuntimeTable& runtimes, int shot, int flag);

}  // namespace molt
