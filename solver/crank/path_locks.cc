// Path and distance locks of a solve's objects: the per-frame lock words and weight channels
// of the lock source turned into the arrays the constraint rows and the stored path use, the
// snapping of a solution onto its locks, and the tripod solve's zero-roll lock.
//
// Weights in the scene are decibel-like (0 a hard lock, 60 weight 1); the arrays hold linear
// weights, 0 for hard.
#include <cmath>

#include "foundation/check.h"
#include "scene/object_attr_numbers.h"
#include "scene/scene_store.h"
#include "solver/crank/crank.h"
#include "solver/crank/crank_obj.h"
#include "solver/crank/phase_view.h"

namespace molt {
namespace {

// Lock-word masks: the six path channels with their key bits, and the rotations alone.
constexpr int32_t kPathChannels = 0x3f03f;
constexpr int32_t kRotationChannels = 0x38038;
constexpr int32_t kPositionBits = 1 | 2 | 4;
constexpr int32_t kRotationBits = 8 | 16 | 32;
constexpr int32_t kDistanceBit = 0x80;
// The weight channels of X, Y, Z, tilt, pan and roll.
constexpr int32_t kWeightChannels[6] = {OBJ_SOFT_XWEI, OBJ_SOFT_YWEI, OBJ_SOFT_ZWEI,
                                        OBJ_SOFT_TWEI, OBJ_SOFT_PWEI, OBJ_SOFT_RWEI};

double& Angle(Vector& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }

}  // namespace

// A moving object with locks is solved in world coordinates, at its camera's world size.
void CrankObj::MoveToWorld() {
  if (is_object != OBJ_IN_CAM) return;
  is_object = OBJ_IN_WLD;
  if (crank && lens && lens->cameraObj) worldSize = lens->cameraObj->worldSize;
}

void CrankObj::SetupPathLocks(const PhaseView& phase) {
  const int32_t a = phase.AxisLockSummary(lockSource);
  const int32_t b = a & (tripod ? kRotationChannels : kPathChannels);
  if (b == 0) return;
  MoveToWorld();
  pathIsLocked.assign(nframe, 0);
  pathZap.assign(nframe, 0);
  for (auto& w : pathWeight) w.assign(nframe, 0.0);
  if (b & kPositionBits) pathLock.assign(nframe, Vector{});
  if (a & kRotationBits) {
    rotateLock.assign(nframe, Vector{});
    angles.assign(nframe, Vector{});
    savedAngles.assign(nframe, Vector{});
  }
  for (int c = 0; c < 6; ++c) {
    if (!(b & (1 << c))) continue;
    phase.ReadChannelAtFrames(pathWeight[c].data(), frames, nframe, kChannelWeights, OBJECT,
                              lockSource, kWeightChannels[c], 0.0);
  }
  for (int32_t i = 0; i < nframe; ++i) {
    const int32_t d = phase.AxisLockWord(lockSource, frames[i]) & 0xfff;
    HexKey key;
    if (phase.PathKeyAt(lockSource, frames[i], &key, kPathSeed) != kKey) continue;
    pathIsLocked[i] = static_cast<uint8_t>(d & 0xff);
    if (d != 0) {
      int32_t hard = d & 0xff;
      for (int c = 0; c < 6; ++c) {
        if (pathWeight[c][i] != 0) hard &= ~(1 << c);
      }
      pathZap[i] = static_cast<uint8_t>(hard);
    }
    if (!pathLock.empty()) pathLock[i] = Vector{key.x, key.y, key.z};
    if (!rotateLock.empty()) rotateLock[i] = Vector{key.Channel(3), key.Channel(4), key.Channel(5)};
  }
}

void CrankObj::SetupDistanceLocks(const PhaseView& phase) {
  if (!(phase.AxisLockSummary(lockSource) & kDistanceBit)) return;
  distWeight.assign(nframe, 0.0);
  distValue.assign(nframe, 0.0);
  phase.ReadChannelAtFrames(distWeight.data(), frames, nframe, kChannelWeights, OBJECT,
                            lockSource, OBJ_SOFT_DWEI, 0.0);
  phase.ReadChannelAtFrames(distValue.data(), frames, nframe, 0, OBJECT, lockSource,
                            OBJ_DISTCNS, 0.0);
  distLocked.assign(nframe, 0);
  bool any_hard = false;
  for (int32_t i = 0; i < nframe; ++i) {
    if (!(phase.AxisLockWord(lockSource, frames[i]) & kDistanceBit)) {
      distValue[i] = distWeight[i] = 0;
      continue;
    }
    if (distWeight[i] == 0) {
      distLocked[i] = 1;
      any_hard = true;
    }
  }
  if (!any_hard) distLocked.clear();
}

void CrankObj::SnapToLocks(int32_t f) {
  if (pathIsLocked.empty()) return;
  const int32_t from = f < 0 ? 0 : f;
  const int32_t to = f < 0 ? nframe : f + 1;
  for (int32_t i = from; i < to && i < nframe; ++i) {
    const int32_t bits = pathIsLocked[i];
    if (!camValid[i] || bits == 0) continue;
    if (!pathLock.empty()) {
      const Vector& p = pathLock[i];
      if (bits & 1) pos[i](0) = p.x;
      if (bits & 2) pos[i](1) = p.y;
      if (bits & 4) pos[i](2) = p.z;
    }
    if (!rotateLock.empty()) {
      Vector a;
      SetAnglesFromRot(a, rot[i], is_object);
      for (int k = 0; k < 3; ++k) {
        if (bits & (8 << k)) Angle(a, k) = Angle(rotateLock[i], k);
      }
      angles[i] = a;
      SetRotFromAngles(rot[i], a, is_object);
    }
  }
}

void CrankObj::LockRollToZero() {
  // The checks read as the lock arrays' presence, the way the solver's messages name them.
  if (!(pathIsLocked.empty() && pathZap.empty() && pathWeight[0].empty())) {
    AssertFailAt("!pathIsLocked && !pathZap && !pathWeight[0]", __FILE__, __LINE__,
                 __TIMESTAMP__);
  }
  if (!(pathLock.empty() && rotateLock.empty())) {
    AssertFailAt("!pathLock && !rotateLock", __FILE__, __LINE__, __TIMESTAMP__);
  }
  rollZeroed = 1;
  MoveToWorld();
  if (angles.empty()) {
    angles.assign(nframe, Vector{});
    savedAngles.assign(nframe, Vector{});
  }
}

void CrankObj::ApplyZeroRoll() {
  if (!rollZeroed) return;
  for (int32_t i = 0; i < nframe; ++i) {
    if (!camValid[i]) continue;
    Vector a;
    SetAnglesFromRot(a, rot[i], is_object);
    a.z = 0;
    if (!angles.empty()) angles[i] = a;
    SetRotFromAngles(rot[i], a, is_object);
  }
}

}  // namespace molt
