// Synthetic solves for the bundle adjustment's tests and benchmarks: a known camera path,
// known points and lens, observations projected through the same camera model and disturbed by
// Gaussian noise, and a start perturbed away from the truth.
//
// The scene document only provides the records (a shot, a camera and its trackers); the truth
// is written straight into the solver object after it was built, so that any size is cheap to
// make.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "foundation/vector.h"

namespace molt {

class Crank;
class SceneDocument;

struct SyntheticSpec {
  int32_t frames = 30;
  int32_t points = 60;
  double noisePixels = 0.5;  // standard deviation of the observation noise, pixels
  int32_t imageWidth = 1920;
  int32_t imageHeight = 1080;
  double focal = 1.5;          // field-of-view factor 1 / tan(fov / 2)
  double worldSize = 10;
  double k2 = 0;               // classic quadratic distortion of the truth
  bool knownLens = false;      // the field of view is given (else the scene's lens mode holds)
  // Start perturbation: positions and points in world units, rotations in radians.
  double posJitter = 0.05;
  double rotJitter = 0.005;
  double pointJitter = 0.2;
  int32_t lockedPoints = 3;    // points locked to the truth (they fix the coordinate system)
  // How many frames a point stays in view (0: every frame).
  int32_t span = 0;
  uint32_t seed = 12345;
};

struct SyntheticTruth {
  std::vector<Vector> cameraPos;
  std::vector<std::vector<double>> cameraRot;  // 9 values per frame, row-major
  std::vector<Vector> points;
  double focal = 1;
  double k2 = 0;
};

// Adds the camera's trackers to the document: one per point, enabled on its span, observed
// (as a placeholder) on the span's two ends. The shot must already cover the scene's frame count.
void AddSyntheticTrackers(SceneDocument& doc, const SyntheticSpec& spec);

// Writes the truth, the noisy observations and the perturbed start into a crank built over that
// document, solves every frame and point, and returns the truth.
SyntheticTruth FillSyntheticCrank(Crank& crank, const SyntheticSpec& spec);

// The frame range of point k.
void SyntheticSpan(const SyntheticSpec& spec, int32_t k, int32_t* first, int32_t* last);

}  // namespace molt
