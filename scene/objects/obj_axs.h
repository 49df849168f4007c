// ObjAxs: the camera/object facet of the scene document. Cameras and moving objects are the
// rows of node kind OBJECT; a camera is the row whose OBJ_PARENT is its own row and owns one
// shot, a moving object names its camera in OBJ_PARENT and lives on the camera's shot. Every
// operation takes the object's row first; every change goes through the store's undoable
// operations, so callers bracket a user operation with an undo hold and an accept.
//
// The operations fall into groups, each in a file of its own:
//   records      creation, names, duplication, stereo partners, checklines, the perspective
//                screen, plain accessors (obj_records.cc, obj_stereo.cc)
//   lens         the classic lens, the lens kind and its parameter channels, the anamorphic
//                distance (obj_lens.cc, obj_lens_channels.cc, ana_dist.cc)
//   constraints  axis locks and holds, soft-lock weights, the distance constraint, the path
//                filter (obj_constraints.cc, obj_constraint_channels.cc) and the
//                path-following orientation (path_follow.cc)
//   paths        the solved and seed paths and fields of view, read, written, deleted and
//                rebuilt from their keys (obj_paths.cc, obj_fov.cc, path_interpolate.cc,
//                path_deletion.cc) and the projection of field of view (obj_projection.cc)
//
// Reads of per-frame lists clamp a frame past the end to the last element and give the list's
// default element for an empty list. Runs on the main thread (or a remote-control connection's
// thread while the main thread is parked); takes no lock.
#pragma once

#include <cstdint>

#include "foundation/string_buf.h"
#include "foundation/tab.h"
#include "foundation/transform.h"
#include "lens/lens_record.h"
#include "scene/objects/path_keys.h"
#include "scene/scene_store.h"
#include "scene/unique_id.h"

namespace molt {

class SceneDocument;

// Checkline type word: bits 0-1 the axis (0 none, 1 X, 2 Y, 3 Z in the scene's internal axes),
// 0x100 the line lies on that axis (clear: parallel to it), 0x200 it also has OBJ_CKLLENGTH.
inline constexpr int32_t kChecklineAxisMask = 3;
inline constexpr int32_t kChecklineOnAxis = 0x100;
inline constexpr int32_t kChecklineHasLength = 0x200;

// OBJ_CALCLD bits: the classic values the solver calculates.
inline constexpr int32_t kCalcQuadratic = 1;
inline constexpr int32_t kCalcCubic = 2;
inline constexpr int32_t kCalcQuartic = 4;
inline constexpr int32_t kCalcCentre = 8;
inline constexpr int32_t kCalcEccentricity = 16;
inline constexpr int32_t kCalcSquashSlope = 32;
inline constexpr int32_t kCalcSquashFov = 64;
inline constexpr int32_t kCalcRolling = 128;
inline constexpr int32_t kCalcZooming = 256;

// ObjAxs::ResetClassicLens flags: one per value, plus the spare attribute 124.
inline constexpr int32_t kResetAllClassic = 0x400000FF;

// Axis-lock word (OBJ_AXIS_LOCK): twelve state bits, and above them a key bit per state bit.
inline constexpr int32_t kLockX = 1, kLockY = 2, kLockZ = 4, kLockTilt = 8, kLockPan = 16,
                         kLockRoll = 32, kLockFov = 64, kLockDistance = 128, kLockHold = 256;
inline constexpr int32_t kLockStateBits = 0xFFF;
inline constexpr int kLockKeyShift = 12;

// Soft-lock weight channels by index 0-7: X, Y, Z, tilt, pan, roll, field of view, distance.
inline constexpr int32_t kSoftWeightCount = 8;

class ObjAxs {
 public:
  explicit ObjAxs(SceneDocument* doc) : doc_(doc) {}

  SceneDocument& doc() const { return *doc_; }

  // ---- Creation and structure (obj_records.cc)

  int32_t Count() const;
  // Appends a row with every default (named "Object%02d"); with `with_parent` it becomes a
  // moving object of the active object's camera with a zero seed key at frame 0.
  int32_t NewObject(int with_parent);
  // Appends a camera named "Camera%02d" on a new shot, with its seed path and field of view
  // keyed at frame 0 and a full-frame roto spline on its shot.
  int32_t NewCamera();
  // Copies a moving object (and, unless no_descendants, its hierarchy children, meshes and
  // stereo partner) under the first free "<base>_<n>" name; a camera is not copied and its own
  // row is returned.
  int32_t DuplicateObject(int32_t object, int no_descendants);
  // Moves a moving object and its hierarchy children to a shot; nothing for a camera.
  void SetObjShot(int32_t object, int32_t shot);
  bool NameExists(const char* name) const;
  // Follows OBJ_PARENT until a row is its own parent.
  int32_t CameraOf(int32_t object) const;
  bool IsCamera(int32_t object) const;
  // A camera whose shot's file base name begins with "empty_shot_".
  bool IsEmptyShotCamera(int32_t object) const;
  // Every key type of an FOV list (attribute 9 or 10) becomes 0 and its default element fov 0,
  // valid 0, key type 1 (scenes older than 2008).
  void ClearFovKeyTypes(int32_t object, int32_t attribute);

  // ---- Stereo partners (obj_stereo.cc)

  // A camera's partner is the camera of its shot's stereo partner shot; a moving object's is
  // OBJ_OTHER. -1 without one.
  int32_t StereoPartner(int32_t object) const;
  bool HasStereoPartner(int32_t object) const { return StereoPartner(object) >= 0; }
  // The left-eye (right-eye) one of the pair, -1 without a partner.
  int32_t StereoLeft(int32_t object) const;
  int32_t StereoRight(int32_t object) const;
  // The dominant one of the pair (by SHOT_STDOMIN of the partner's shot), also written back
  // into *object; -1 without a partner.
  int32_t StereoDominant(int32_t* object) const;

  // ---- Checklines, screen, alpha (obj_records.cc)

  int32_t ChecklineCount(int32_t object) const;
  // Appends a checkline from (-0.2, 0.5) to (0.2, 0.5) of type 0; returns its number.
  int32_t AddCheckline(int32_t object);
  // End 0 (start) or 1 (end) of a checkline.
  Point GetCheckEnd(int32_t object, int32_t checkline, int32_t end) const;
  void SetCheckEnd(int32_t object, int32_t checkline, int32_t end, const Point& p);
  // Distance of the perspective screen at a frame: from its reference tracker or extra point
  // when that lies in front of the object, else attribute 62 (negative: times the world size).
  double ScreenDistAt(int32_t object, int frame) const;
  // Whether an alpha value belongs to the object, by its shot's number of alpha levels.
  bool AlphaMatches(int32_t object, double alpha) const;

  // ---- Plain accessors (obj_records.cc)

  void GetName(int32_t object, StringBuf* out) const;
  void SetName(int32_t object, const char* name);
  int32_t Parent(int32_t object) const;
  void SetParent(int32_t object, int32_t parent);
  int32_t ShotOf(int32_t object) const;
  // Writes OBJ_SHOT only (see SetObjShot for moving an object).
  void SetShotRaw(int32_t object, int32_t shot);
  int32_t Color(int32_t object) const;
  void SetColor(int32_t object, int32_t color);
  ::molt::UniqueId UniqueId(int32_t object) const;
  int32_t StartFrame(int32_t object) const;
  void SetStartFrame(int32_t object, int32_t frame);
  int32_t EndFrame(int32_t object) const;
  void SetEndFrame(int32_t object, int32_t frame);
  double WorldSize(int32_t object) const;
  void SetOther(int32_t object, int32_t other);
  void SetLensMode(int32_t object, int32_t mode);
  void SetSolveMode(int32_t object, int32_t mode);
  void SetAutoBegin(int32_t object, int32_t flag);
  void SetAutoEnd(int32_t object, int32_t flag);
  void SetChecklineFrame(int32_t object, int32_t frame);
  void SetNoFarConvert(int32_t object, int32_t value);
  void SetIdentityWeight(int32_t object, double value);
  void SetScreenMode(int32_t object, int32_t mode);
  void SetScreenColumns(int32_t object, int32_t columns);
  void SetScreenRows(int32_t object, int32_t rows);
  void SetScreenDistance(int32_t object, double distance);
  void ClearScreenReference(int32_t object);

  // ---- The classic lens and the lens kind (obj_lens.cc)

  // flags < 0 first clears OBJ_CALCLD; then each set bit puts one value back to its creation
  // value (1 quadratic, 2 cubic, 4 quartic, 8 centre, 0x10 eccentricity, 0x20 slope, 0x40
  // squash fov, 0x80 rolling shutter, 0x40000000 attribute 124).
  void ResetClassicLens(int32_t object, int32_t flags);
  double QuadraticDistortion(int32_t object) const;
  double CubicDistortion(int32_t object) const;
  double QuarticDistortion(int32_t object) const;
  void SetCalcFlags(int32_t object, int32_t flags);
  int32_t GetObjAdvLensType(int32_t object) const;
  // Changes the lens kind, converting or resetting the parameter channels as the kinds'
  // families require, and clearing an anamorphic distance the new kind cannot use. A kind
  // outside 1 to 12 is a failed check ("0", source objaxs) and is then stored all the same.
  void SetObjAdvLensType(int32_t object, int32_t kind);
  // Mode 1 makes the solve-mode list anew and resets every channel; mode 3 resets the animated
  // ones (returning how many had keys); other modes are the parameter reset of that mode.
  int32_t InitLensParams(int32_t object, int32_t mode);
  // Per parameter: "Animate at keys" keeps its key frames at the default value, any other mode
  // loses every key.
  void ResetFlaggedLensChannels(int32_t object);
  // Copies a shot's preprocessor lens channels into the object's; the kinds must agree
  // (a failed check otherwise, after which the copy goes on).
  void CopyShotLensParams(int32_t object, int32_t shot);
  // The camera's lens at a frame.
  void LensModelAt(int32_t object, int frame, LensRecord* out) const;
  bool LensIsDefault(int32_t object) const;
  bool HasLensDistortion(int32_t object) const;
  // 1 when the lens changes over the shot, else 0.
  int32_t LensVaries(int32_t object) const;
  bool LensParamsVary(int32_t object) const;
  bool AnyLensParamKeyAt(int32_t object, int frame) const;

  // ---- Lens parameter and anamorphic-distance channels (obj_lens_channels.cc)

  double LensParamAt(int32_t object, int32_t i, int frame) const;
  void SetLensParamKey(int32_t object, int32_t i, int frame, double value);
  // Deletion flags as everywhere; nothing is kept when every key goes.
  void DeleteLensParamKeys(int32_t object, int32_t i, int frame, int flags);
  int32_t FindLensParamKey(int32_t object, int32_t i, int frame) const;
  int32_t LensParamKeyFrame(int32_t object, int32_t i, int32_t key) const;
  // At least two keys, and some key's value differs from the first key's.
  bool LensParamVaries(int32_t object, int32_t i) const;
  int32_t LensParamFlag(int32_t object, int32_t i) const;

  double AnaDistAt(int32_t object, int frame) const;
  void SetAnaDistKey(int32_t object, int frame, double value);
  // Deletion flags as everywhere; without keys left, one key of 0 at frame 0 is stored.
  void DeleteAnaDistKeys(int32_t object, int frame, int flags);
  int32_t FindAnaDistKey(int32_t object, int frame) const;
  int32_t AnaDistKeyCount(int32_t object) const;
  int32_t AnaDistKeyFrame(int32_t object, int32_t key) const;
  // 0: zero at frame 0 and no key differs from it; 1: constant and not zero; 2: it varies.
  int32_t AnaDistState(int32_t object) const;
  void ResetAnaDist(int32_t object);
  void SetAnaDistMode(int32_t object, int32_t mode);

  // A point in the object's space with the anamorphic distance applied at a frame, and the
  // inverse mapping (ana_dist.cc).
  Vector AnaDistPoint(int32_t object, int frame, const Vector& p) const;
  Vector AnaDistPointInverse(int32_t object, int frame, const Vector& p) const;
  // The depth in camera space beyond which the anamorphic distance acts: -max(3|d|, near clip
  // of the camera's world size).
  double AnaDistLimit(int32_t camera, double distance) const;

  // ---- Axis locks and holds (obj_constraints.cc)

  // Makes `mask` the keyed channels at the frame with `value` as their states and carries the
  // change forward to each channel's next key.
  void SetAxisLockFlags(int32_t object, int frame, int32_t value, int32_t mask);
  // The masked channels hold the state of the frame before from `frame` on, without keys.
  void DeleteAxisLockKeys(int32_t object, int frame, int32_t mask);
  // Low 12 bits: channels locked somewhere in the shot's range; bits 12-23: channels whose
  // state changes there. 0 for an empty list.
  int32_t AxisLockSummary(int32_t object) const;
  // The hold runs (pairs of half-open frame ranges) of first..last, and the hold flag of each
  // frame with the transition frames at the runs' inner ends removed.
  void HoldRanges(int32_t object, int first, int last, Tab<int32_t>* runs,
                  Tab<int32_t>* per_frame) const;
  // A lock, weight or distance key of the object or its camera at the frame.
  bool AnyConstraintKeyAt(int32_t object, int frame) const;

  // ---- Constraint and filter key channels (obj_constraint_channels.cc)

  void InitSoftLockChannels(int32_t object);
  void InitFilterChannels(int32_t object);
  // Values are never negative; deleting every key leaves one key at frame 0 holding the
  // channel's default value.
  double SoftWeightAt(int32_t object, int32_t i, int frame) const;
  void SetSoftWeightKey(int32_t object, int32_t i, int frame, double value);
  void DeleteWeightChannelKeys(int32_t object, int32_t i, int frame, int flags);
  int32_t FindSoftWeightKey(int32_t object, int32_t i, int frame) const;
  double DistCnsAt(int32_t object, int frame) const;
  void SetDistCnsKey(int32_t object, int frame, double value);
  void DeleteDistanceConstraintKeys(int32_t object, int frame, int flags);
  double FiltFreqAt(int32_t object, int frame) const;
  void SetFilterFrequencyKey(int32_t object, int frame, double value);
  void DeleteFilterFrequencyKeys(int32_t object, int frame, int flags);
  double FiltStrengthAt(int32_t object, int frame) const;
  void SetFilterStrengthKey(int32_t object, int frame, double value);
  void DeleteFilterStrengthKeys(int32_t object, int frame, int flags);

  // ---- Path-following orientation (path_follow.cc)

  // The path position at a frame averaged over up to `half_width` frames on each side with a
  // Blackman window; false when the path has no value there.
  bool SmoothedPathPos(int32_t object, int frame, int half_width, Vector* out, int seed) const;
  // A transform whose rows follow the smoothed path (direction, up, side) with the object's
  // translation; 1 when it could be formed, else 0 and the identity.
  int PathAlignedXform(int32_t object, int frame, int half_width, Transform* out, int seed) const;

  // ---- Paths (obj_paths.cc)

  // Reads the element at the frame from the list the mode selects; returns its valid.
  int32_t PathKeyAt(int32_t object, int frame, HexKey* out, int mode) const;
  // Stores an element at the frame of the list the mode selects, growing the list.
  void SetPathKey(int32_t object, int frame, const HexKey& key, int mode);
  // The object's transform at the frame (the identity without a value); returns valid.
  int32_t XformAt(int32_t object, int frame, XformKey* out, int mode) const;
  int32_t BestXformAt(int32_t object, int frame, Transform* out, int32_t* keytypes = nullptr) const;
  int32_t SolvedXformAt(int32_t object, int frame, Transform* out,
                        int32_t* keytypes = nullptr) const;
  int32_t SeedXformAt(int32_t object, int frame, Transform* out, int32_t* keytypes = nullptr) const;
  // Stores a transform as a path element whose angles continue those of the nearest earlier
  // element with a value, so that a steady turn keeps growing instead of jumping by 360°.
  void SetXformAt(int32_t object, int frame, const XformKey& key, int mode);
  void SetBestXformAt(int32_t object, int frame, const Transform& xform, int32_t valid);
  void SetShownXformKey(int32_t object, int frame, const Transform& xform, int32_t keytypes);
  void SetSolvedXformAt(int32_t object, int frame, const Transform& xform, int32_t valid,
                        int32_t keytypes);
  // Without any_path: the solved path has elements; with it: either path has.
  bool HasPath(int32_t object, int any_path) const;
  // The views show the seed channels when the solved one is empty or view flag 0x20000 is on.
  bool ShowsSeedPath(int32_t object) const;
  bool ShowsSeedFov(int32_t object) const;
  void ClearPathHist(int32_t object);
  void ClearFovHist(int32_t object);

  // ---- Fields of view (obj_fov.cc)

  bool HasFovHist(int32_t object) const;
  int32_t FovHistAt(int32_t object, int frame, double* fov) const;
  int32_t FovSeedAt(int32_t object, int frame, double* fov) const;
  // The solved field of view when it has elements, else the seed.
  int32_t FovAt(int32_t object, int frame, double* fov) const;
  // Replace fov and valid of the element at the frame, keeping its key type.
  void SetFovHist(int32_t object, int frame, double fov, int32_t valid);
  void SetFovSeed(int32_t object, int frame, double fov, int32_t valid);
  void SetFov(int32_t object, int frame, double fov, int32_t valid);
  void SetShownFov(int32_t object, int frame, double fov, int32_t valid);
  void SetFovHistKeyType(int32_t object, int frame, int32_t keytype);
  void SetFovKeyType(int32_t object, int frame, int32_t keytype);

  // ---- Key deletion, seed resets and rebuilding from keys (path_deletion.cc,
  // path_interpolate.cc)

  // Un-keys the path or FOV keys the deletion flags select (8 the shot's range, 4 from the
  // frame on, else the frame) in the seed or solved list; callers rebuild afterwards.
  void DeletePathKeys(int32_t object, int frame, int flags, int seed);
  void DeleteFovKeys(int32_t object, int frame, int flags, int seed);
  // The seed path or field of view without keys in the shot's range (a camera keeps or gets
  // its frame-0 key), rebuilt.
  void UnkeyPathSeed(int32_t object);
  void UnkeyFovSeed(int32_t object);
  void CopyFovHistToSeed(int32_t object);
  // Rebuilds the seed (do_seed) or solved path from its keys: natural cubic splines through
  // the smooth keys, straight lines between linear keys, per channel. With `recalc` the
  // object's zero-weighted trackers follow.
  void InterpolatePath(int32_t object, int do_seed, int recalc);
  void InterpolateFov(int32_t object, int seed);

  // ---- Field of view, focal length and projection (obj_projection.cc)

  // diag(f, -f * aspect, -1) with f = 1 / tan(fov / 2), translation zero.
  void ProjectionAt(int32_t object, int frame, Transform* out) const;
  double FovToFocal(int32_t object, double fov) const;
  double FocalToFov(int32_t object, double focal) const;

  // ---- Shared helpers

  // The shot's frame span (one element per field for field-interlaced shots) and range.
  int32_t FrameSpan(int32_t object) const;
  int32_t ShotStart(int32_t object) const;
  int32_t ShotEnd(int32_t object) const;

 private:
  // The attribute the mode selects for reading (kPathBest: the solved path when it has
  // elements) and for the FOV lists.
  int32_t PathAttr(int32_t object, int mode) const;
  int32_t ListCount(int32_t object, int32_t attribute) const;
  HexKey ReadPathElem(int32_t object, int32_t attribute, int frame) const;
  FovKey ReadFovElem(int32_t object, int32_t attribute, int frame) const;
  void SetFovElem(int32_t object, int32_t attribute, int frame, double fov, int32_t valid);
  void SetFovKeyTypeOf(int32_t object, int32_t attribute, int frame, int32_t keytype);
  // The frames of a key deletion's flags: the shot's range (8), the frame to the range's end
  // (4; for a hierarchy object tracked backwards the range's start to the frame), the frame.
  void DeletionRange(int32_t object, int frame, int flags, bool tracking_direction,
                     int32_t* from, int32_t* to) const;
  double ChannelAt(int32_t object, int32_t attribute, int frame, bool clamp) const;
  void SetChannelKey(int32_t object, int32_t attribute, int frame, double value);
  void DeleteChannelKeys(int32_t object, int32_t attribute, int frame, int flags, bool keep_one);
  int32_t FindChannelKey(int32_t object, int32_t attribute, int frame) const;
  Vector PathPos(int32_t object, int frame, int seed, bool* ok) const;
  // The recursive walks over hierarchy children stop after `depth` levels: a chain of children
  // is never longer than the rows, so only a damaged scene's loop of children reaches it.
  int32_t DuplicateObjectAt(int32_t object, int no_descendants, int32_t depth);
  void SetObjShotAt(int32_t object, int32_t shot, int32_t depth);

  SceneDocument* doc_;
};

// Inverts the one-coefficient cubic radial distortion rd = ru (1 + k ru²) for a point relative
// to the distortion centre (x scaled by s for the radius only): the point scaled so that its
// radius is the undistorted one.
Point UndistortRadialCubic(const Point& p, double k, double s);

}  // namespace molt
