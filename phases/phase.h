// Phase: a step of the solving graph. Each phase answers queries about the scene as it stands
// after that step (shots, trackers, objects) and writes its results through setters; a phase
// that changes something upstream makes every later phase see the change.
//
// This is the part of the interface the tracker operations use; BasePhase holds the phase
// operations that every phase class shares, built on those queries.
#pragma once

#include <cstdint>

#include "foundation/transform.h"
#include "foundation/vector.h"
#include "scene/objects/path_keys.h"
#include "scene/scene_store.h"

namespace molt {

class Phase {
 public:
  virtual ~Phase() = default;

  virtual int32_t ShotStart(int32_t shot) = 0;
  virtual int32_t ShotEnd(int32_t shot) = 0;
  // The tracker's individual-path entry at a frame: its state (0 none, 1 filled in, 2 solved)
  // and position; the number of entries.
  virtual int32_t IndividualPosAt(int32_t tracker, int frame, Vector* out) = 0;
  virtual int32_t IndividualCount(int32_t tracker) = 0;
  virtual void SetIndividualPosAt(int32_t tracker, int frame, const Vector& pos,
                                  int32_t state) = 0;
  virtual int32_t TrackerIsSolved(int32_t tracker) = 0;
  virtual Vector SolvedPosition(int32_t tracker) = 0;
  virtual int32_t GotFar(int32_t tracker) = 0;
  // The object's path element at a frame (mode 2: the solved path, else the seed path);
  // returns its valid state.
  virtual int32_t PathKeyAt(int32_t object, int frame, HexKey* out, int mode) = 0;
  // The object's transform (object to world) at a frame from its path, solved path first.
  virtual Transform ObjectXformAt(int32_t object, int frame) = 0;

  // The scene the phase reads its structure from (the tracker's object and shot, whether an
  // object is a camera), which no phase changes.
  virtual const SceneStore& Structure() const = 0;
};

class BasePhase : public Phase {
 public:
  // The world position of a tracker's solved point at a frame through this phase's queries;
  // false when it is unsolved (as TrkAxs::SolvedPosAt on the scene).
  bool TrackerSolvedPosAt(int32_t tracker, int frame, Vector* out);
  // Fills the gaps of the tracker's individual path: a natural cubic spline through its
  // solved entries gives every other frame of the shot state 1.
  void FilterIndivPath(int32_t tracker);
};

}  // namespace molt
