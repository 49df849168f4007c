// CrankObj: the solve's working copy of one camera or moving object: its solving mode and
// settings, the solver frames it is solved on (camValid), its pose on every frame, its usable
// trackers (crank_trk.h), its hold regions and the per-frame arrays of its path and distance
// locks.
//
// Poses (solver_poses.cc). rot[i] is 3 x 3 and pos[i] 3 x 1; what they mean depends on
// is_object:
//   0 camera            rot: world-to-camera rotation   pos: camera centre in world coordinates
//   1 moving object     rot: object-to-camera rotation  pos: object origin in camera coordinates
//   2 object in world   rot: object-to-world rotation   pos: object origin in world coordinates
// Pose and SetPose turn them into the scene's Transform and back. Objects with rotation locks
// or the zero-roll lock also keep an angle triple (tilt, pan, roll) per frame, recomputed
// whenever the rotation is set.
//
// Locks (path_locks.cc). The per-frame lock word of the object's lock source (bits 1 X, 2 Y,
// 4 Z, 8 tilt, 16 pan, 32 roll, 128 distance) with its weight channels becomes pathIsLocked
// (every lock on frames where the seed path has a key), pathZap (the hard ones), pathWeight
// (linear weights, 0 hard) and the seed values pathLock and rotateLock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/matrix.h"
#include "foundation/transform.h"
#include "foundation/vector.h"
#include "solver/crank/crank_trk.h"

namespace molt {

class Crank;
class CrankLens;
class CrankObj;
class PhaseView;

// Solving modes (OBJ_SOLVEMD).
inline constexpr int32_t kModeAuto = 0;
inline constexpr int32_t kModeRefine = 1;
inline constexpr int32_t kModeTripod = 2;
inline constexpr int32_t kModeRefineTripod = 3;
inline constexpr int32_t kModeSeedPoints = 4;
inline constexpr int32_t kModeSeedPath = 5;
inline constexpr int32_t kModeIndirectly = 6;
inline constexpr int32_t kModeDisabled = 7;
inline constexpr int32_t kModeStereo = 8;
inline constexpr int32_t kModeMocap = 9;
inline constexpr int32_t kModeGeoH = 10;

// is_object values.
inline constexpr int32_t OBJ_CAMERA = 0;
inline constexpr int32_t OBJ_IN_CAM = 1;
inline constexpr int32_t OBJ_IN_WLD = 2;

// Modes in which an object takes no part in the solve.
constexpr bool IsIgnoredMode(int32_t mode) {
  return mode == kModeDisabled || mode == kModeMocap || mode == kModeGeoH;
}

// A hold region: frames [first, end) of an object whose camera stays at one position.
struct CrankHold {
  CrankObj* owner = nullptr;
  int32_t first = 0;
  int32_t end = 0;
  Matrix mean;       // 3 x 1
  Matrix savedMean;  // 3 x 1

  // The mean of the positions of the frames solved with a known lens becomes every such
  // frame's position. Returns the number of those frames (0 changes nothing).
  int32_t AveragePosition();
  // Fades the trackers that are not far out into the region and back in after it, and drops
  // their observations inside it.
  void TaperWeights();
};

class CrankObj {
 public:
  CrankObj(const PhaseView& phase, Crank* crank, int32_t object, int32_t lensIndex,
           CrankLens* lens);
  ~CrankObj();
  CrankObj(const CrankObj&) = delete;
  CrankObj& operator=(const CrankObj&) = delete;

  // Rotations, positions, angles, tracker positions and hold means to their saved slots, and
  // back.
  void Snapshot();
  void Restore();
  // The frame range of the trackers seen on frame i: lo, hi start at i and widen to every such
  // tracker's first and last weighted frame.
  void TrackerFrameRange(int32_t i, int32_t* lo, int32_t* hi) const;
  void SetCamValid(int32_t i, int32_t v);

  // ---- Poses (solver_poses.cc)

  // The object's pose at frame i as a scene transform (object to world for objects, camera to
  // world for cameras).
  Transform Pose(int32_t i) const;
  void SetPose(int32_t i, const Transform& t);
  // The kept angle triple of frame i recomputed from its rotation (when angles are kept).
  void RefreshAngles(int32_t i);
  bool KeepsAngles() const { return !angles.empty(); }
  Vector PositionAt(int32_t i) const { return Vector::FromMatrix(pos[i]); }

  // ---- Locks (path_locks.cc)

  void SetupPathLocks(const PhaseView& phase);
  void SetupDistanceLocks(const PhaseView& phase);
  // Moves the solution of solved frames (f, or every frame for f < 0) onto the locked values.
  void SnapToLocks(int32_t f);
  // The tripod solve's lock of the third angle at zero; the object must have no path locks.
  void LockRollToZero();
  void ApplyZeroRoll();

  int32_t HoldIndexAt(int32_t i) const {
    return holdIndex.empty() ? -1 : holdIndex[i];
  }

  Crank* crank = nullptr;
  int32_t object = -1;
  int32_t lockSource = -1;
  int32_t lensIndex = -1;
  CrankLens* lens = nullptr;
  int32_t stereo = 0;
  int32_t partner = -1;
  int32_t linkedCache = -999;
  int32_t nframe = 0;
  const int32_t* frames = nullptr;  // the lens's frame table
  int32_t tripod = 0;
  int32_t mode = 0;
  int32_t origMode = 0;
  int32_t ignore = 0;
  int32_t origIgnore = 0;
  int32_t noFarConvert = 0;
  int32_t transitionFrames = 0;
  int32_t glitchMode = 0;
  int32_t independent = 0;
  Transform seedStart = Transform::Identity();
  int32_t is_object = OBJ_CAMERA;
  double worldSize = 0;
  double origWorldSize = 0;
  double weight = 1;
  StringBuf name;
  std::vector<uint8_t> camValid;
  int32_t validCount = 0;
  std::vector<uint8_t> holdFlags;         // empty when the object has no hold
  std::vector<uint8_t> zeroWeightFrames;  // empty when no frame is zero-weighted
  std::vector<std::unique_ptr<CrankTrk>> trk;
  int32_t usableCount = 0;
  int32_t hasTrackers = 0;
  double obsDensity = 0;
  int32_t stereoValid = 0;
  int32_t defaultConstraintFlags = 0;  // 1 size, 2 orientation, 4 position left open
  int32_t scaledFlag = 0;
  int32_t reestablishedFlag = 0;
  int32_t growHint = 0;
  std::vector<std::unique_ptr<CrankHold>> holds;
  std::vector<int32_t> holdIndex;  // per frame, -1 outside the holds; empty without holds
  std::vector<Matrix> rot, pos;
  std::vector<Matrix> savedRot, savedPos;
  std::vector<Vector> angles, savedAngles;  // empty unless angles are kept
  double rmsError = 0;

  // Path and distance locks; each array is empty when not needed.
  std::vector<uint8_t> pathIsLocked;
  std::vector<uint8_t> pathZap;
  std::vector<double> pathWeight[6];  // X, Y, Z, tilt, pan, roll
  std::vector<Vector> pathLock;       // seed position
  std::vector<Vector> rotateLock;     // seed angles
  std::vector<uint8_t> distLocked;
  std::vector<double> distValue, distWeight;
  int32_t rollZeroed = 0;

 private:
  void ReadTrackers(const PhaseView& phase);
  void BuildHolds(const PhaseView& phase);
  void MoveToWorld();
};

// The solver's rotation from an angle triple and back. flag 0 (cameras): the ZXY rotation of
// the angles followed by the camera's fixed turn; non-zero (the is_object of an object): the
// transpose of the YXZ rotation with the second and third angles exchanged. Inverse to each
// other away from the gimbal case.
void SetRotFromAngles(Matrix& rot, const Vector& angles, int32_t flag);
void SetAnglesFromRot(Vector& angles, const Matrix& rot, int32_t flag);

}  // namespace molt
