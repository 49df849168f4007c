// Storing a solution: every camera's and moving object's solved path, error and world size,
// every tracker's solved position, error and far state, each camera's lens values, parameter
// tracks, rolling shutter and field of view, and the fixed stereo values, written through the
// phase. The solve runs inside one undo hold, so the writes are undoable as one unit.
//
// Transforms apply to row vectors; Multiply(A, B) applies A first.
#include <cmath>
#include <numbers>

#include "foundation/check.h"
#include "lens/lens_kinds.h"
#include "scene/item_attr_numbers.h"
#include "scene/object_attr_numbers.h"
#include "scene/scene_store.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"
#include "solver/crank/crank.h"
#include "tracking/tracker_attrs.h"

namespace molt {
namespace {

// Used to move path angles by whole turns.
constexpr double kTwoPi = 2 * std::numbers::pi;
// Pi/4, written with kNoValue on frames that have no solved field of view.
constexpr double kUnknownFov = std::numbers::pi / 4;
// A rotation counts as the identity when every diagonal element is at least this, a
// translation when every component is smaller than kTinyTranslation.
constexpr double kIdentityDiagonal = 0.999999999;
constexpr double kTinyTranslation = 1e-9;
// A tracker this many world sizes from its object's origin has run away.
constexpr double kRunawayWorldSizes = 1000;
// Weight factor of a tracker the solve turned far.
constexpr double kFarWeightFactor = 0.25;
// Preferences: the key types of new position and rotation keys.
constexpr int32_t kPrefPositionKeyType = 324;
// When one of these preferences is 0, UnsolvedKey removes bits 0-2 (7, channels 0-2) or bits 3-5
// (56, channels 3-5) from the key types.
constexpr int32_t kPrefRotationKeyType = 325;
// Object attribute: the solver's error, and the path-filter bits that warn.
constexpr int32_t kFilterWarnBits = 0x01 | 0x02 | 0x04 | 0x08 | 0x80;
// Solved keys carry every linear channel, whatever the preferences say.
constexpr int32_t kSolvedKeyTypes = kLinearChannels;

// For a rotation matrix, a diagonal this close to 1 forces the off-diagonal elements close to 0,
// so checking the diagonal is enough.
bool RotationIsIdentity(const Transform& t) {
  return t.m[0][0] >= kIdentityDiagonal && t.m[1][1] >= kIdentityDiagonal &&
         t.m[2][2] >= kIdentityDiagonal;
}

bool IsIdentity(const Transform& t) {
  return RotationIsIdentity(t) && std::fabs(t.t[0]) < kTinyTranslation &&
         std::fabs(t.t[1]) < kTinyTranslation && std::fabs(t.t[2]) < kTinyTranslation;
}

// The relative part of a moving object's pose: object to camera.
Transform RelativePose(const CrankObj& obj, int32_t i) {
  // m takes the transpose of the solver rotation and t the solver position, the same layout
  // DefaultConstraintTransform uses for a solver rotation.
  Transform t;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) t.m[r][c] = obj.rot[i](c, r);
    t.t[r] = obj.pos[i](r);
  }
  return t;
}

// The key of a frame without a solution: all zero, a plain value, the default key types.
HexKey UnsolvedKey(const SceneStore& prefs) {
  HexKey key;
  key.valid = kValue;
  key.keytypes = kLinearChannels;
  // Each zeroed preference takes its three channels out of the key types of unsolved frames.
  if (SafeStoreInt(prefs, 1, kPrefPositionKeyType) == 0) key.keytypes -= 7;
  if (SafeStoreInt(prefs, 1, kPrefRotationKeyType) == 0) key.keytypes -= 56;
  return key;
}

// Keeps a path key's angles continuous with the previous solved key: every angle whose lock
// bit is not set at the frame moves by whole turns toward the previous one.
void UnwrapPathAngles(const CrankObj& obj, int32_t i, HexKey& key, HexKey& previous) {
  // Only real keys are unwrapped or become the reference. The first key has nothing to compare
  // with, so it passes unchanged and becomes previous.
  if (key.valid != kKey) return;
  if (previous.valid == kKey) {
    for (int k = 0; k < 3; ++k) {
      // Angle k is locked by bit 8 << k (8, 16, 32); a locked angle keeps its solved value. An
      // empty lock list locks nothing.
      if (!obj.pathIsLocked.empty() && (obj.pathIsLocked[i] & (8 << k))) continue;
      const double a = key.Channel(3 + k);
      // Example: previous 3.0 and a = -3.0 give (6.0 / 2pi) = 0.955, so n = 1 and the angle
      // becomes 3.283, within pi of 3.0.
      const double n = std::nearbyint((previous.Channel(3 + k) - a) / kTwoPi);
      key.SetChannel(3 + k, a + kTwoPi * n);
    }
  }
  previous = key;
}

// Takes the solver's own angles without going through a matrix, so values past plus or minus pi
// survive and can be unwrapped.
HexKey DirectKey(const Vector& position, const Vector& angles) {
  HexKey key;
  key.x = position.x;
  key.y = position.y;
  key.z = position.z;
  key.SetChannel(3, angles.x);
  key.SetChannel(4, angles.y);
  key.SetChannel(5, angles.z);
  key.valid = kKey;
  key.keytypes = kSolvedKeyTypes;
  return key;
}

// Writes one object's path, one key per solver frame. Each frame gets an unsolved key, a direct
// key (position and solver angles), or a full transform key. previous_ carries the unwrapping
// reference from frame to frame, so frames are written in order and one writer serves one object.
class PathWriter {
 public:
  PathWriter(Crank& crank, CrankObj& obj)
      : obj_(obj), phase_(*crank.phase),
        unsolved_(UnsolvedKey(crank.phase->Preferences())) {}

  void Camera(const Transform& t) {
    // A direct key is possible only when t does not rotate and the object keeps its angles; t's
    // translation is then simply added to each position.
    const bool direct = RotationIsIdentity(t) && obj_.KeepsAngles();
    for (int32_t i = 0; i < obj_.nframe; ++i) {
      if (!obj_.camValid[i]) {
        Unsolved(i);
      } else if (direct) {
        Direct(i, obj_.PositionAt(i) + t.Translation());
      } else {
        // With row vectors, the pose applies first and then t, carrying the camera into the
        // constraint frame.
        Xform(i, Transform::Multiply(obj_.Pose(i), t));
      }
    }
  }

  // The solver pose of a moving object is object to camera. Applying t's inverse, then that pose,
  // then the camera's stored world transform gives the object's world transform.
  void MovingObject(const Transform& t) {
    const Transform t_inverse = t.Inverse();
    const int32_t camera = obj_.lens && obj_.lens->cameraObj ? obj_.lens->cameraObj->object : -1;
    for (int32_t i = 0; i < obj_.nframe; ++i) {
      if (!obj_.camValid[i]) {
        Unsolved(i);
        continue;
      }
      XformKey camera_key;
      // StoreSolution stores cameras in its first pass, so the camera key read here is the one
      // just written. With no camera object, camera_key is left as constructed.
      if (camera >= 0) phase_.XformAt(camera, obj_.frames[i], &camera_key, kPathBest);
      Xform(i, Transform::Multiply(Transform::Multiply(t_inverse, RelativePose(obj_, i)),
                                   camera_key.xform));
    }
  }

  // t is this object's constraint transform and c its camera's. Keys are direct when the rotations
  // allow it, and full transforms otherwise.
  void WorldObject(const Transform& t, const Transform& c) {
    const bool angles = obj_.KeepsAngles();
    const bool both_identity = IsIdentity(t) && IsIdentity(c) && angles;
    const bool rotations_identity = RotationIsIdentity(t) && RotationIsIdentity(c) && angles;
    const Transform t_inverse = t.Inverse();
    for (int32_t i = 0; i < obj_.nframe; ++i) {
      if (!obj_.camValid[i]) {
        Unsolved(i);
      } else if (both_identity) {
        Direct(i, obj_.PositionAt(i));
      } else if (rotations_identity) {
        const Vector ti = t_inverse.Translation();
        const Matrix& r = obj_.rot[i];
        // rt is t_inverse's translation carried through the object's solver rotation. Because both
        // rotations are the identity, only translations combine: this, the position, and c's
        // translation.
        const Vector rt{r(0, 0) * ti.x + r(0, 1) * ti.y + r(0, 2) * ti.z,
                        r(1, 0) * ti.x + r(1, 1) * ti.y + r(1, 2) * ti.z,
                        r(2, 0) * ti.x + r(2, 1) * ti.y + r(2, 2) * ti.z};
        Direct(i, rt + obj_.PositionAt(i) + c.Translation());
      } else {
        // The general case: t's inverse, then the solver pose, then c.
        Xform(i, Transform::Multiply(Transform::Multiply(t_inverse, obj_.Pose(i)), c));
      }
    }
  }

 private:
  void Unsolved(int32_t i) {
    phase_.SetPathKey(obj_.object, obj_.frames[i], unsolved_, kPathSolved);
  }

  void Direct(int32_t i, const Vector& position) {
    HexKey key = DirectKey(position, obj_.angles[i]);
    UnwrapPathAngles(obj_, i, key, previous_);
    phase_.SetPathKey(obj_.object, obj_.frames[i], key, kPathSolved);
  }

  void Xform(int32_t i, const Transform& t) {
    phase_.SetXformAt(obj_.object, obj_.frames[i], XformKey{t, kKey, kSolvedKeyTypes},
                      kPathSolved);
  }

  CrankObj& obj_;
  PhaseView& phase_;
  const HexKey unsolved_;
  // Starts without kKey, so the first direct key is not unwrapped.
  HexKey previous_;  // all zero, no value
};

}  // namespace

Transform Crank::DefaultConstraintTransform(int32_t object) {
  Transform t = Transform::Identity();
  // The reference object: past a stereo pair's other eye and the object whose trackers this
  // one links to. Every step moves to another object; a damaged scene's loop ends at the limit.
  int32_t o = object;
  // Each step moves to another object, so a sound chain ends within objectCount steps. The limit
  // ends a looping chain.
  const int32_t limit = 2 * objectCount + 2;
  for (int32_t steps = 0;; ++steps) {
    // t is still the identity here, so a broken chain gets no constraint transform.
    if (!HasObject(o) || steps > limit) return t;
    const CrankObj& cur = *objects[o];
    // The non-dominant eye of a stereo pair defers to its partner.
    if (cur.stereo != 0 && DominantEye(o) == -1 && HasObject(cur.partner)) {
      o = cur.partner;
      continue;
    }
    // Objects in these modes keep their solved coordinates: the identity.
    if (cur.mode == kModeRefine || cur.mode == kModeRefineTripod ||
        cur.mode == kModeSeedPoints || cur.mode == kModeSeedPath) {
      return t;
    }
    const int32_t linked = LinkedObject(o);
    // With no linked object, o is the reference.
    if (linked < 0) break;
    o = linked;
  }
  const CrankObj& ref = *objects[o];
  const Transform& s = ref.seedStart;
  const int32_t flags = ref.defaultConstraintFlags;
  if (ref.is_object == OBJ_CAMERA) {
    int32_t f = 0;
    while (f < ref.nframe && !ref.camValid[f]) ++f;
    // A camera with no valid frame gives the identity.
    if (f == ref.nframe) return t;
    if (flags & 2) {
      // T's rotation: the solver rotation as a world-to-camera transform (its transpose),
      // then the seed's camera-to-world rotation.
      Matrix r1(3, 3), r2(3, 3);
      // With roll zeroed, only the middle angle of each rotation is kept, so the alignment turns
      // about that one axis.
      if (ref.rollZeroed) {
        Vector a;
        SetAnglesFromRot(a, ref.rot[f], 0);
        SetRotFromAngles(r1, Vector{0, a.y, 0}, 0);
        Matrix seed(3, 3);
        for (int r = 0; r < 3; ++r)
          for (int c = 0; c < 3; ++c) seed(r, c) = s.m[r][c];
        SetAnglesFromRot(a, seed, 0);
        SetRotFromAngles(r2, Vector{0, a.y, 0}, 0);
      } else {
        r1.CopyFrom(ref.rot[f]);
        for (int r = 0; r < 3; ++r)
          for (int c = 0; c < 3; ++c) r2(r, c) = s.m[r][c];
      }
      Transform a, b;
      for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
          a.m[r][c] = r1(c, r);
          b.m[r][c] = r2(r, c);
        }
      }
      // The solver's inverse rotation followed by the seed rotation. The translation is cleared so
      // only the rotation remains.
      t = Transform::Multiply(a, b);
      t.t[0] = t.t[1] = t.t[2] = 0;
    }
    // t's translation is zero here. It is chosen so the camera's position at frame f, rotated by
    // t, lands on the seed start. Example: seed (1,0,0) and rotated position (0.2,0,0) give
    // (0.8,0,0).
    if (ref.tripod || (flags & 4)) {
      const Vector p = TransformDirection(ref.PositionAt(f), t);
      t.t[0] = s.t[0] - p.x;
      t.t[1] = s.t[1] - p.y;
      t.t[2] = s.t[2] - p.z;
    }
    return t;
  }
  // For an object reference, bit 4 moves the centroid of its solved, non-far trackers to the
  // origin. Example: (1,0,0) and (3,2,0) give (-2,-1,0). With no such trackers it stays the
  // identity.
  if (flags & 4) {
    Vector sum;
    int32_t count = 0;
    for (const auto& trk : ref.trk) {
      if (!trk->solved || trk->isFar) continue;
      sum += Vector::FromMatrix(trk->position);
      ++count;
    }
    if (count > 0) {
      t.t[0] = -sum.x / count;
      t.t[1] = -sum.y / count;
      t.t[2] = -sum.z / count;
    }
  }
  return t;
}

void Crank::StoreSolution() {
  madeFarTrackers.clear();
  madeZwtTrackers.clear();
  unsolvedTrackers.clear();
  // Pass 0 stores cameras and pass 1 everything else, because moving objects read their camera's
  // path as it was just stored.
  for (int pass = 0; pass < 2; ++pass) {
    for (auto& o : objects) {
      if (o->ignore || (o->is_object == OBJ_CAMERA) != (pass == 0)) continue;
      StoreObject(o->object);
    }
  }
  if (!madeFarTrackers.empty()) {
    Printf("**** Changed %d trackers to 'far' with reduced weight. ****",
           static_cast<int>(madeFarTrackers.size()));
  }
  if (!madeZwtTrackers.empty()) {
    Printf("**** Made %d trackers ZWT. ****", static_cast<int>(madeZwtTrackers.size()));
  }
  // Lenses are stored after every object.
  for (auto& l : lenses) StoreLens(*l);
}

void Crank::StoreLens(CrankLens& l) {
  PhaseView& ph = *phase;
  const int32_t cam = l.camera;
  // Calculate and at-keys modes replace the channel with the track's keys. By-frame mode writes
  // one key per valid lens frame. Any other mode leaves the channel as it is.
  auto store_track = [&](const CrankParam& track, int32_t attribute, double default_value) {
    if (track.mode == ALPMODE_CALCULATE || track.mode == ALPMODE_ATKEYS) {
      ph.ResetChannel(OBJECT, cam, attribute, default_value);
      for (const CrankParam::Key& k : track.keys) {
        ph.SetChannelKey(OBJECT, cam, attribute, k.frame, k.value);
      }
    } else if (track.mode == ALPMODE_BYFRAME) {
      ph.ResetChannel(OBJECT, cam, attribute, default_value);
      for (int32_t i = 0; i < l.nframe; ++i) {
        if (l.lensValid[i]) ph.SetChannelKey(OBJECT, cam, attribute, l.frames[i], track.ValueAt(i));
      }
    }
  };
  // Each track has its own attribute, in order from kObjLensParamAttr0, and its default comes from
  // the lens kind and the track index.
  if (l.lens.kind != LENSTYPE_PERSP) {
    const uint32_t kind = static_cast<uint32_t>(l.lens.kind);
    for (size_t i = 0; i < l.tracks.size(); ++i) {
      store_track(*l.tracks[i], kObjLensParamAttr0 + static_cast<int32_t>(i),
                  LensParamDefault(kind, static_cast<int32_t>(i)));
    }
  } else {
    // For the perspective lens, each classicSolve flag selects one classic value to write.
    const LensRecord& r = l.lens;
    if (l.classicSolve[0]) ph.SetItemDouble(OBJECT, cam, OBJ_DISTORT, r.k2);
    if (l.classicSolve[1]) ph.SetItemDouble(OBJECT, cam, kObjCubicAttr, r.k3);
    if (l.classicSolve[2]) ph.SetItemDouble(OBJECT, cam, kObjQuarticAttr, r.k4);
    if (l.classicSolve[3]) ph.SetItemPoint(OBJECT, cam, kObjLensCentreAttr, Point{r.cx, r.cy});
    if (l.classicSolve[4]) {
      // ecc2 holds a signed square, and the stored eccentricity is its signed root: -0.25 becomes
      // -0.5.
      const double e = r.ecc2 < 0 ? -std::sqrt(-r.ecc2) : std::sqrt(r.ecc2);
      ph.SetItemDouble(OBJECT, cam, kObjEccentricityAttr, e);
    }
    if (l.classicSolve[5]) ph.SetItemDouble(OBJECT, cam, kObjSquashSlopeAttr, r.slope);
    if (l.classicSolve[6]) {
      // Focal factor to field of view: fref 1 gives pi/2.
      ph.SetItemDouble(OBJECT, cam, kObjSquashFovAttr, 2 * std::atan(1 / r.fref));
    }
  }
  if (l.anaTrack) store_track(*l.anaTrack, kObjAnaDistAttr, 0.0);
  if (l.solveRolling) ph.SetItemDouble(OBJECT, cam, kObjRollingAttr, l.rollingShutter);
  StoreFov(l);
  const CrankObj* c = l.cameraObj;
  // The pair's fixed channels are written once, through the left camera and only when its stereo
  // geometry is valid. Each is reset to its averaged value.
  if (c && c->stereo == CRSTEREO_LEFT && c->stereoValid) {
    for (int k = 0; k < kStereoChannels; ++k) {
      if (l.stereo.channelModes[k] != kStereoFixed) continue;
      ph.ResetChannel(SHOT, l.shot, SHOT_STIOD_VAL + k, l.stereo.averaged[k]);
    }
  }
}

void Crank::StoreFov(CrankLens& l) {
  PhaseView& ph = *phase;
  auto fov_of = [&](int32_t i) { return 2 * std::atan(1 / l.FocalAt(i)); };
  // A fixed lens first clears every frame of the shot: the frame count, doubled for interlace 1
  // and 2, and at least up to the last solver frame. It then keys only the first valid frame and
  // interpolates the rest.
  if (l.lensMode == kLensFixedUnknown || l.lensMode == kLensFixedEstimate) {
    const int32_t interlace = ph.ItemInt(SHOT, l.shot, SHOT_INTLC, 0);
    int32_t n = ph.ItemInt(SHOT, l.shot, SHOT_FRAMECNT, 0);
    if (interlace == 1 || interlace == 2) n *= 2;
    if (l.nframe > 0) n = std::max(n, l.frames[l.nframe - 1]);
    for (int32_t f = 0; f < n; ++f) ph.SetFovHist(l.camera, f, kUnknownFov, kNoValue);
    for (int32_t i = 0; i < l.nframe; ++i) {
      if (!l.lensValid[i]) continue;
      ph.SetFovHist(l.camera, l.frames[i], fov_of(i), kKey);
      break;
    }
    ph.InterpolateFov(l.camera, 0);
  } else if (l.lensMode == kLensZooming) {
    for (int32_t i = 0; i < l.nframe; ++i) {
      if (l.lensValid[i]) {
        ph.SetFovHist(l.camera, l.frames[i], fov_of(i), kKey);
      } else {
        ph.SetFovHist(l.camera, l.frames[i], kUnknownFov, kNoValue);
      }
    }
    ph.InterpolateFov(l.camera, 0);
    if (ph.IsStepEnabled(kStepFiltering)) ph.FilterFov(l.camera, -1, -1);
  }
}

// Returns the number of trackers this call turned far, or 0 for a missing object.
int32_t Crank::StoreObject(int32_t object) {
  if (!HasObject(object)) return 0;
  CrankObj& obj = *objects[object];
  PhaseView& ph = *phase;
  ph.SetItemDouble(OBJECT, object, OBJ_SCNERR, obj.rmsError);
  const double larger = std::max(std::fabs(obj.worldSize), std::fabs(obj.origWorldSize));
  // The world size is written only when it changed by more than 0.1% of the larger magnitude: 10
  // to 10.005 is kept, 10 to 10.02 is written.
  if (std::fabs(obj.worldSize - obj.origWorldSize) > 0.001 * larger) {
    ph.SetItemDouble(OBJECT, object, OBJ_WLDSZ, obj.worldSize);
  }
  // The same t moves the path and the trackers, so both stay in one frame.
  const Transform t = DefaultConstraintTransform(object);
  PathWriter writer(*this, obj);
  if (obj.is_object == OBJ_IN_WLD) {
    const int32_t camera = obj.lens && obj.lens->cameraObj ? obj.lens->cameraObj->object : -1;
    const Transform c = camera >= 0 ? DefaultConstraintTransform(camera) : Transform::Identity();
    // Only a warning; the object is still stored with c applied.
    if (!IsIdentity(c)) {
      Printf("Potential hazard: the camera for %s is being repositioned/reoriented for default "
             "constraints, even though %s may have world-mode constraints.",
             obj.name.Text(), obj.name.Text());
    }
    writer.WorldObject(t, c);
  } else if (obj.is_object == OBJ_IN_CAM) {
    writer.MovingObject(t);
  } else {
    writer.Camera(t);
  }
  // Frames the solver did not visit (decimation, skipped frames) between its first and last.
  if (obj.nframe > 1) {
    const HexKey unsolved = UnsolvedKey(ph.Preferences());
    for (int32_t i = 0; i + 1 < obj.nframe; ++i) {
      // Fills frames between consecutive solver frames: frames 10 and 13 give unsolved keys at 11
      // and 12.
      for (int32_t f = obj.frames[i] + 1; f < obj.frames[i + 1]; ++f) {
        ph.SetPathKey(object, f, unsolved, kPathSolved);
      }
    }
  }
  // Interpolates only after the gaps have keys.
  ph.InterpolatePath(object, 0, 0);
  if (ph.IsStepEnabled(kStepFiltering)) {
    if (ph.ItemInt(OBJECT, object, OBJ_FILTCTL, 0) & kFilterWarnBits) {
      Printf("Be careful: filtering path of %s. This INCREASES errors.", obj.name.Text());
    }
    ph.FilterPath(object, -1, -1);
  }
  return StoreTrackers(obj, t);
}

int32_t Crank::StoreTrackers(CrankObj& obj, const Transform& t) {
  PhaseView& ph = *phase;
  const int32_t shot = obj.lens ? obj.lens->shot : 0;
  // The shot's range, over which weight keys are scaled.
  const int32_t first = ph.ItemInt(SHOT, shot, SHOT_START, 0);
  const int32_t last = ph.ItemInt(SHOT, shot, SHOT_END, -1);
  int32_t made_far = 0;
  for (const auto& trk : obj.trk) {
    if (trk->filler) continue;
    const int32_t row = trk->tracker;
    const Vector p = Vector::FromMatrix(trk->position);
    // A position at least 1000 world sizes from the origin is cleared and counted as unsolved:
    // with world size 10, that is length 10000 or more.
    if (trk->solved && Length(p) >= kRunawayWorldSizes * obj.worldSize) {
      trk->solved = 0;
      ph.SetTrackerSolved(row, Vector{}, 0);
      unsolvedTrackers.push_back(row);
    } else if (trk->solved) {
      ph.SetItemInt(TRACKER, row, TRACKER_GOTFAR, trk->isFar);
      // Weight drops to a quarter only when the solve made the tracker far and far was not asked
      // for.
      if (trk->isFar && !ph.ItemInt(TRACKER, row, TRACKER_WANTFAR, 0)) {
        ph.ScaleChannelKeys(TRACKER, row, TRACKER_WEIGHT, first, last, kFarWeightFactor);
        madeFarTrackers.push_back(row);
        ++made_far;
      }
      // A far tracker's position is a direction, so t's translation does not apply to it.
      const Vector stored = trk->isFar ? TransformDirection(p, t) : TransformPoint(p, t);
      ph.SetTrackerSolved(row, stored, 1);
      ph.SetItemDouble(TRACKER, row, TRACKER_ERR, trk->error);
    } else if (trk->dropped && obj.noFarConvert == 2) {
      ph.SetItemInt(TRACKER, row, TRACKER_ISZWT, 1);
      madeZwtTrackers.push_back(row);
    } else {
      unsolvedTrackers.push_back(row);
    }
  }
  return made_far;
}

}  // namespace molt
