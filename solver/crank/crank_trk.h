// CrankTrk: the solve's record of one usable tracker of a camera or moving object: its 3-D
// position in the object's solver coordinates (a far tracker's is a direction scaled to the
// world size), its locks and link, and its 2-D observation of every solver frame with the
// observation's weight (0: no observation).
//
// Weights are shaped when the record is built: the tracker's weight channel times the object's
// weight, ramped in over the object's transition frames after every gap and out before every
// gap, so that a tracker that appears or vanishes does not jerk the solution.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/matrix.h"
#include "foundation/string_buf.h"

namespace molt {

class CrankObj;
class PhaseView;

class CrankTrk {
 public:
  struct Obs {
    float x = 0;  // solver image coordinates: -1 .. +1 across the width and the height
    float y = 0;
    float weight = 0;
  };

  // Builds the record of tracker `tracker` of `owner` from the scene (see the .cc).
  CrankTrk(const PhaseView& phase, CrankObj* owner, int32_t tracker, int32_t nframe);
  // A copy of `source` observed only on frames 0 .. last (the tripod solve's gap filler).
  static CrankTrk* MakeFiller(const CrankTrk& source, int32_t last);

  CrankTrk(const CrankTrk&) = delete;
  CrankTrk& operator=(const CrankTrk&) = delete;

  // Takes the image motion during the frame's readout off every observation (r: the rolling
  // shutter as a fraction of the frame time).
  void CorrectRollingShutter(double r);
  // Observation i with the readout motion taken off for rolling shutter r, as
  // CorrectRollingShutter does, into out; by_r receives its derivative by r.
  void ReadoutCorrected(int32_t i, double r, double out[2], double by_r[2]) const;
  // Recounts nobs, first and last from the weights.
  void CountObservations();

  bool WeightedAt(int32_t i) const {
    return i >= 0 && i < static_cast<int32_t>(obs.size()) && obs[i].weight != 0;
  }

  const PhaseView* phase = nullptr;
  CrankObj* owner = nullptr;
  int32_t object = -1;
  int32_t tracker = -1;
  int32_t index = -1;  // position in the owner's tracker table
  StringBuf name;
  int32_t dropped = 0;
  int32_t blipFlag = 0;
  int32_t filler = 0;
  Matrix position;       // 3 x 1
  Matrix savedPosition;  // 3 x 1
  Matrix lockPosition;   // 3 x 1
  std::vector<Obs> obs;  // per solver frame
  int32_t nobs = 0;
  int32_t firstUsable = -1;
  int32_t first = -1;
  int32_t last = -1;
  int32_t linkObject = -1;
  CrankTrk* link = nullptr;
  int32_t linkUsable = 0;  // the scene's link may be followed (not dropped at construction)
  double linkDistance = 0;
  int32_t linkedBy = 0;
  uint8_t solved = 0;
  uint8_t isFar = 0;
  uint8_t lockFlags = 0;   // 1 x, 2 y, 4 z, 8 locked to zero
  uint8_t activeLocks = 0;
  uint8_t isSeed = 0;
  int32_t polar = 0;
  double error = 0;
  int32_t column = -1;  // first of its point columns in the bundle adjustment, -1 none

 private:
  CrankTrk() = default;
  void ReadLink(const PhaseView& phase, int32_t constrain);
  void ReadObservations(const PhaseView& phase);
  void RampTransitions(const std::vector<double>& raw, int32_t n);
};

}  // namespace molt
