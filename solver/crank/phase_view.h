// PhaseView: the scene as one solve sees it. Every scene value the solver object reads (shot,
// object, tracker and lens attributes, per-frame lock words, weight and value channels, seed
// and solved paths, fields of view, stereo settings) comes through these queries, and every
// value that storing a solution writes goes through these setters. A phase of the phase graph
// answers them from its own view of the scene (forwarding to its input or its recorded
// results); the regular scene answers them from the document itself (RegularScenePhase).
//
// The phase graph lives above the solver, so the solver declares what it needs here and the
// phases implement it. Object, shot and tracker rows are the scene's; frames are scene frame
// numbers. A value the scene does not hold reads as the fallback given.
#pragma once

#include <cstdint>

#include "foundation/string_buf.h"
#include "foundation/tab.h"
#include "foundation/vector.h"
#include "scene/objects/path_keys.h"

namespace molt {

class SceneStore;

// Flags of ReadChannelAtFrames: the channel holds decibel-like weights (0 a hard lock, any
// other w the linear weight 10^((w - 60) / 20)).
inline constexpr int kChannelWeights = 1;

// Solver steps a phase enables or disables.
inline constexpr int32_t kStepZeroWeighted = 1;
inline constexpr int32_t kStepMotionCapture = 2;
inline constexpr int32_t kStepLights = 3;
inline constexpr int32_t kStepFlexes = 4;
inline constexpr int32_t kStepTextures = 5;
inline constexpr int32_t kStepAutoplace = 6;
inline constexpr int32_t kStepFiltering = 7;
inline constexpr int32_t kStepOptimise = 8;
inline constexpr int32_t kStepPostAlignment = 9;

class PhaseView {
 public:
  virtual ~PhaseView() = default;

  // The preference store the solve's settings come from.
  virtual const SceneStore& Preferences() const = 0;

  // ---- Counts and scene settings

  virtual int32_t ObjectCount() const = 0;
  virtual int32_t TrackerCount() const = 0;
  // Scene attributes (node kind SCENE), SCENE_CONSTRAIN among them.
  virtual int32_t SceneInt(int32_t attribute, int32_t fallback) const = 0;
  virtual double SceneDouble(int32_t attribute, double fallback) const = 0;
  virtual int IsStepEnabled(int32_t step) const = 0;

  // ---- Plain attributes of one row of a node kind (OBJECT, SHOT or TRACKER)

  virtual int32_t ItemInt(int32_t kind, int32_t row, int32_t attribute,
                          int32_t fallback) const = 0;
  virtual double ItemDouble(int32_t kind, int32_t row, int32_t attribute,
                            double fallback) const = 0;
  virtual Vector ItemVector(int32_t kind, int32_t row, int32_t attribute) const = 0;
  virtual Point ItemPoint(int32_t kind, int32_t row, int32_t attribute) const = 0;
  // Attribute 0 of objects and trackers, their name.
  virtual void ItemName(int32_t kind, int32_t row, StringBuf* out) const = 0;
  // Element i of an int list (DT_INT) or a byte list (DT_CHAR); the fallback past the end.
  virtual int32_t ItemListInt(int32_t kind, int32_t row, int32_t attribute, int32_t i,
                              int32_t fallback) const = 0;
  virtual int32_t ItemListByte(int32_t kind, int32_t row, int32_t attribute, int32_t i,
                               int32_t fallback) const = 0;

  // ---- Objects

  // The object's trackers (OBJ_TRACKERS), in list order.
  virtual void ObjectTrackers(int32_t object, Tab<int32_t>* out) const = 0;
  virtual int32_t StereoPartner(int32_t object) const = 0;
  // Lock words (OBJ_AXIS_LOCK): the whole word at a frame, and the summary over the shot
  // (state bits set somewhere in bits 0-11, bits that vary in 12-23).
  virtual int32_t AxisLockWord(int32_t object, int32_t frame) const = 0;
  virtual int32_t AxisLockSummary(int32_t object) const = 0;
  // Fields of view in radians; each returns the entry's valid code (0 none, 1 value, 2 key).
  virtual int32_t FovAt(int32_t object, int32_t frame, double* fov) const = 0;
  virtual int32_t FovSeedAt(int32_t object, int32_t frame, double* fov) const = 0;
  // Path elements and transforms in the internal axes (PathMode); returns the valid code.
  virtual int32_t PathKeyAt(int32_t object, int32_t frame, HexKey* out, int mode) const = 0;
  virtual int32_t XformAt(int32_t object, int32_t frame, XformKey* out, int mode) const = 0;
  // The shot's image size in pixels.
  virtual int32_t ImageWidth(int32_t shot) const = 0;
  virtual int32_t ImageHeight(int32_t shot) const = 0;

  // ---- Animated channels (key lists) at (kind, row, attribute)

  // out[i] = the channel's value at frames[i]; with kChannelWeights a decibel-like weight is
  // made linear. A channel the scene does not hold reads as the fallback.
  virtual void ReadChannelAtFrames(double* out, const int32_t* frames, int32_t count,
                                   int flags, int32_t kind, int32_t row, int32_t attribute,
                                   double fallback) const = 0;
  virtual int32_t ChannelKeyCount(int32_t kind, int32_t row, int32_t attribute) const = 0;
  virtual int32_t ChannelKeyFrame(int32_t kind, int32_t row, int32_t attribute,
                                  int32_t key) const = 0;

  // ---- Trackers

  // The per-frame records at frames[0 .. count): status[i] the record's status (4: a tracked
  // position; not on a frame where the tracker is disabled) and positions[i] the tracked
  // position in normalised image coordinates, the offset channel included.
  virtual void ReadTrackerFrames(int32_t tracker, const int32_t* frames, int32_t count,
                                 int32_t* status, Point* positions) const = 0;

  // ---- Setters used when a solution is stored

  virtual void SetItemInt(int32_t kind, int32_t row, int32_t attribute, int32_t value) = 0;
  virtual void SetItemDouble(int32_t kind, int32_t row, int32_t attribute, double value) = 0;
  virtual void SetItemPoint(int32_t kind, int32_t row, int32_t attribute, const Point& p) = 0;
  // TRACKER_SOLVE and TRACKER_ISSOLVED.
  virtual void SetTrackerSolved(int32_t tracker, const Vector& position, int32_t state) = 0;
  virtual void SetPathKey(int32_t object, int32_t frame, const HexKey& key, int mode) = 0;
  // Stores a transform, turning it into angles that continue the earlier element's.
  virtual void SetXformAt(int32_t object, int32_t frame, const XformKey& key, int mode) = 0;
  // Rebuilds the seed (seed non-zero) or solved path or field of view from its keys.
  virtual void InterpolatePath(int32_t object, int seed, int recalc) = 0;
  virtual void InterpolateFov(int32_t object, int seed) = 0;
  // Replaces the field of view and valid code of the solved entry at the frame.
  virtual void SetFovHist(int32_t object, int32_t frame, double fov, int32_t valid) = 0;
  // Makes the channel a new empty key list whose default value is `value`.
  virtual void ResetChannel(int32_t kind, int32_t row, int32_t attribute, double value) = 0;
  virtual void SetChannelKey(int32_t kind, int32_t row, int32_t attribute, int32_t frame,
                             double value) = 0;
  // Multiplies every key on frames first .. last by the factor.
  virtual void ScaleChannelKeys(int32_t kind, int32_t row, int32_t attribute, int32_t first,
                                int32_t last, double factor) = 0;
  // Path and field-of-view filtering of the solved values over a frame range (-1, -1: the
  // whole shot).
  virtual void FilterPath(int32_t object, int32_t first, int32_t last) = 0;
  virtual void FilterFov(int32_t object, int32_t first, int32_t last) = 0;
};

}  // namespace molt
