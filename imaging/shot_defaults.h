// Resets of a shot's settings to their neutral values: the green-screen key, the colour
// curves, the image preprocessor and the stereo geometry. New shots are made with them
// (SceneDocument::NewShot), and the shot set-up and preprocessor windows use them to start
// over. Every write goes through the store's undoable operations: callers hold an undo hold or
// raise the no-undo counter. The key-channel attributes these resets key must already exist.
#pragma once

#include "scene/scene_store.h"

namespace molt {

// Green-screen key: enable 0, luma 0.375, chroma 0.25, hue -135, hue tolerance 10, radius 20,
// coverage 75 (shot attributes 38 to 44).
void ResetGreenScreenKey(SceneStore& scene, int shot);

// The colour-curve tables of a shot or preset row (node kind SHOT or PREPSET): the range list
// 142, an empty table per curve (143-147) and a corner list per curve (151-155, whose default
// is 1 for the saturation curve and 0 for the others).
void CreateColorCurves(SceneStore& scene, int table, int row);
// Curve enable bits 0, range (0, 0, 1, 1), then every curve back to neutral.
void ResetColorCurves(SceneStore& scene, int table, int row);
// Curve c (0 Y, 1 R, 2 G, 3 B, 4 S) with only its two end points, each keyed at frame 0: the
// identity line for Y, R, G and B, the constant 1 for S (whose points are corners).
void ResetColorCurveChannel(SceneStore& scene, int table, int row, int c);

// The preprocessor's padding fractions (shot attributes 29 to 32).
void SetPadding(SceneStore& scene, int shot, double left, double top, double right,
                double bottom);
// Every image-preprocessor attribute back to neutral: subsample 1, no apply, channel RGB, no
// inversion, interpolation 2-Lanczos, no mirror, no padding, neutral levels, region of interest
// and scalar channels, no lens or colour presets, no VR, the classic lens kind, neutral colour
// curves. The stabiliser, the green-screen key and the advanced lens parameters are not
// touched (the preprocessor's lens reset follows on a new shot).
void ResetPreprocessor(SceneStore& scene, int shot);

// Stereo geometry: value and weight channels with one key at frame 0 holding their defaults
// (distance 0.065, the rest 0; weights 60), dominance 1, every channel mode 0 (As-Is), and
// the per-frame axis-lock list with no locks.
void ResetStereo(SceneStore& scene, int shot);
// Gives the masked bits of the stereo axis-lock list (shot attribute 102) the value of the
// frame before `frame` from that frame on, without key marks.
void FillStereoAxisLockFlags(SceneStore& scene, int shot, int frame, int32_t mask);

}  // namespace molt
