// PassThruPhase: the phase bound to the document itself (no record row, id -1): its queries
// read and its setters write the regular scene. Tracker operations make one on the stack to run
// a phase operation on the scene.
#pragma once

#include "phases/phase.h"

namespace molt {

class SceneDocument;

class PassThruPhase : public BasePhase {
 public:
  explicit PassThruPhase(SceneDocument* doc) : doc_(doc) {}

  int32_t id() const { return -1; }
  int32_t ShotStart(int32_t shot) override;
  int32_t ShotEnd(int32_t shot) override;
  int32_t IndividualPosAt(int32_t tracker, int frame, Vector* out) override;
  int32_t IndividualCount(int32_t tracker) override;
  void SetIndividualPosAt(int32_t tracker, int frame, const Vector& pos, int32_t state) override;
  int32_t TrackerIsSolved(int32_t tracker) override;
  Vector SolvedPosition(int32_t tracker) override;
  int32_t GotFar(int32_t tracker) override;
  int32_t PathKeyAt(int32_t object, int frame, HexKey* out, int mode) override;
  Transform ObjectXformAt(int32_t object, int frame) override;
  const SceneStore& Structure() const override;

 private:
  SceneDocument* doc_;
};

}  // namespace molt
