// CrankLens: the solve's working copy of one camera's shot and lens. Every camera of a solve
// (an object that is its own parent) has one, built before any CrankObj; the camera and every
// moving object filmed by it share it and its frame table.
//
// It holds the solver frames (the shot frames that take part), the field of view of each frame
// as a focal factor (1 / tan(fov / 2), horizontal fov in radians; the factor of frame i is
// focal[i] * focalScale), the lens mode, the classic lens's values or the parameter tracks of
// an advanced lens (crank_param.h), the rolling shutter, and for the left camera of a stereo
// pair the pair's settings and averaged geometry. The bundle adjustment reads the focal
// factors and the lens record of each frame, and saves and restores the whole lens with its
// objects around steps that make the solution worse (Snapshot, Restore).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lens/lens_record.h"
#include "solver/crank/crank_param.h"

namespace molt {

class Crank;
class CrankLens;
class CrankObj;
class PhaseView;

// Lens modes (OBJ_LENSMODE).
inline constexpr int32_t kLensKnown = 0;          // "Known"
inline constexpr int32_t kLensFixedUnknown = 1;   // "Fixed, Unknown"
inline constexpr int32_t kLensZooming = 2;        // "Zooming, Unknown"
inline constexpr int32_t kLensFixedEstimate = 3;  // "Fixed, with Estimate"

// Stereo eyes (CrankObj::stereo, CrankLens::stereoEye).
inline constexpr int32_t CRSTEREO_LEFT = 1;
inline constexpr int32_t CRSTEREO_RIGHT = 2;

// Stereo channel modes (shot attributes 84-89: distance, direction, elevation, vergence, tilt,
// roll).
inline constexpr int32_t kStereoAsIs = 0;
inline constexpr int32_t kStereoKnown = 1;
inline constexpr int32_t kStereoFixed = 2;
inline constexpr int32_t kStereoVarying = 3;
inline constexpr int kStereoChannels = 6;

// A run of consecutive frames of a stereo pair whose distance (or vergence) is solved as one
// value.
struct CrankSpan {
  CrankLens* owner = nullptr;
  int32_t count = 0;   // frames accumulated
  int32_t first = 0;
  int32_t end = 0;     // one past the last frame index
  int32_t unused = -1;
  double value = 0;    // the sum while accumulating, then the mean
  double saved = 0;
};

// The stereo-pair settings of a left camera's lens (SetupStereo).
struct CrankStereo {
  int32_t stereoPair = 0;     // the pair is solved as a rig
  int32_t dominance = 0;      // SHOT_STDOMIN
  std::vector<int32_t> leftObjects, rightObjects;  // rows of the pair's objects
  double identicalWeight = 0;                      // linear; 0 none
  int32_t channelModes[kStereoChannels] = {};
  std::vector<int32_t> axisLockBits;  // per frame (SHOT_STAXIS_LOCK)
  int32_t axisLockOr = 0;
  std::vector<double> values[kStereoChannels];   // per frame: Known or Varying channels
  std::vector<double> weights[kStereoChannels];  // per frame, linear: channels not As-Is
  double iodScale = 1;
  double averaged[kStereoChannels] = {};
  double savedAveraged[kStereoChannels] = {};
  std::vector<CrankSpan> spans[2];        // 0: runs with bit 64, 1: runs with bit 128
  std::vector<int32_t> spanIndex[2];      // per frame, -1 outside the runs
};

class CrankLens {
 public:
  CrankLens(const PhaseView& phase, Crank* crank, int32_t camera);
  ~CrankLens();
  CrankLens(const CrankLens&) = delete;
  CrankLens& operator=(const CrankLens&) = delete;

  // lensValid[i] = v; a frame that becomes valid is marked used on every track.
  void SetLensValid(int32_t i, int32_t v);
  // The left camera of a stereo pair reads the pair's settings (the Crank's construction).
  void SetupStereo(const PhaseView& phase);
  // After each bundle step: the pair's averaged values over the frames solved in both eyes.
  void UpdateStereoGeometry(CrankObj& right);
  // The lens at frame i as the lens evaluator reads it.
  void FillLensRecord(int32_t i, LensRecord* record) const;
  // The lens with its tracks, its objects (not ignored) and its stereo values, to the saved
  // slots and back.
  void Snapshot();
  void Restore();

  double FocalAt(int32_t i) const { return focal[i] * focalScale; }
  int32_t FrameIndexOf(int32_t frame) const;  // solver index of a shot frame, -1 none

  Crank* crank = nullptr;
  int32_t camera = -1;
  int32_t shot = -1;
  CrankObj* cameraObj = nullptr;
  int32_t nframe = 0;
  std::vector<int32_t> frames;  // shot frame of each solver frame
  int32_t lensMode = kLensKnown;
  int32_t origLensMode = kLensKnown;
  int32_t isSurvey = 0;
  int32_t isVR = 0;
  int32_t stereoEye = 0;
  int32_t partnerLens = -1;
  std::vector<CrankObj*> objects;  // the camera and the moving objects it films
  double focalScale = 1;
  double obsDensity = 1;
  std::vector<double> focal, savedFocal;
  std::vector<uint8_t> lensValid;
  int32_t validCount = 0;
  // The classic values (quadratic, cubic, quartic, centre, eccentricity as e * |e|, squash
  // focal factor and slope, the zooming-distortion flag), the kind and the shot's squeeze.
  LensRecord lens;
  int32_t classicSolve[7] = {};  // calculate bits 0-6 of OBJ_CALCLD
  int32_t calcBit8 = 0;
  double baseValues[kMaxLensParams] = {};
  double aspect = 1;
  double rollingShutter = 0;
  int32_t solveRolling = 0;
  double estimateFocal = 1;
  int32_t zooming = 0;
  std::vector<double> zoomSeedFocal, zoomSeedWeight;  // empty unless zooming with an FOV lock
  int32_t imageWidth = 0, imageHeight = 0;
  std::vector<std::unique_ptr<CrankParam>> tracks;
  std::unique_ptr<CrankParam> anaTrack, driverTrack;
  int32_t byFrameCount = 0;
  std::vector<int32_t> byFrameList;  // parameter index, -1 anamorphic, -2 driver
  int32_t anyVarying = 0;
  CrankStereo stereo;
  // The bundle adjustment's per-frame tables (sized here, filled by it).
  std::vector<int32_t> bundleFrameTables[4];

 private:
  struct Saved {
    LensRecord lens;
    double baseValues[kMaxLensParams] = {};
    double rollingShutter = 0;
    double focalScale = 1;
  };

  void BuildFrames(const PhaseView& phase);
  void ReadClassic(const PhaseView& phase, int32_t calc_bits);
  void BuildTracks(const PhaseView& phase);
  void ReadFocalFactors(const PhaseView& phase);
  void AddByFrame(CrankParam* track, int32_t index);

  Saved saved_;
};

}  // namespace molt
