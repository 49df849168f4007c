// A synthetic solve in the crank tests' document: a camera on a shot as long as the synthetic
// scene, one tracker per point, the crank built over it and filled with the truth and a
// perturbed start.
#pragma once

#include <cmath>

#include "solver/bundle/bundle_run.h"
#include "solver/bundle/test_support/synthetic_scene.h"
#include "solver/crank/tests/crank_scene.h"

namespace molt {

class SyntheticTest : public CrankSceneTest {
 protected:
  Crank& BuildSynthetic(const SyntheticSpec& spec) {
    spec_ = spec;
    SetShotRange(0, 0, spec.frames - 1);
    AddSyntheticTrackers(*doc_, spec);
    Crank& c = Build();
    truth_ = FillSyntheticCrank(c, spec);
    return c;
  }

  // Lock words and weights of every frame with nothing locked yet; with `rotations`, target
  // angles too, and the object keeps its angles (recomputed from its rotations).
  static void ClearLocks(CrankObj& obj, bool rotations) {
    const int32_t n = obj.nframe;
    obj.pathIsLocked.assign(n, 0);
    obj.pathZap.assign(n, 0);
    for (auto& w : obj.pathWeight) w.assign(n, 0.0);
    if (!rotations) return;
    obj.rotateLock.assign(n, Vector{});
    obj.angles.assign(n, Vector{});
    obj.savedAngles.assign(n, Vector{});
    for (int32_t i = 0; i < n; ++i) obj.RefreshAngles(i);
  }

  // The largest distance of a solved point from the truth, in world units.
  double WorstPointError() const {
    double worst = 0;
    const CrankObj& cam = crank_->Obj(0);
    for (size_t k = 0; k < cam.trk.size(); ++k) {
      const CrankTrk& t = *cam.trk[k];
      const Vector& P = truth_.points[k];
      const double d = std::sqrt(std::pow(t.position(0) - P.x, 2) + std::pow(t.position(1) - P.y, 2) +
                                 std::pow(t.position(2) - P.z, 2));
      worst = std::max(worst, d);
    }
    return worst;
  }

  double WorstCameraError() const {
    double worst = 0;
    const CrankObj& cam = crank_->Obj(0);
    for (int32_t i = 0; i < spec_.frames; ++i) {
      const Vector& C = truth_.cameraPos[i];
      const double d = std::sqrt(std::pow(cam.pos[i](0) - C.x, 2) + std::pow(cam.pos[i](1) - C.y, 2) +
                                 std::pow(cam.pos[i](2) - C.z, 2));
      worst = std::max(worst, d);
    }
    return worst;
  }

  // The noise level of one 2-D observation in horizontal pixels: the noise of both axes.
  double NoiseLevelHpix() const { return spec_.noisePixels * std::sqrt(2.0); }

  SyntheticSpec spec_;
  SyntheticTruth truth_;
};

}  // namespace molt
