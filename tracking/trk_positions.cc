// A tracker's 3-D positions: the seed (with the solved coordinates on unlocked axes), the
// solved point and the individual per-frame path, in world coordinates at a frame, and the
// display colour.
//
// Positions are stored relative to the tracker's object: a camera's trackers in world
// coordinates, a moving object's in the object's coordinates, and a far tracker's as a
// direction added to its object's path position. The object transforms and path positions
// come from the document, which installs the sources.
#include "scene/color_table.h"
#include "scene/object_attr_numbers.h"
#include "scene/store_values.h"
#include "tracking/tracker_attrs.h"
#include "tracking/trk_axs.h"
#include "tracking/trk_nodes.h"

namespace molt {
namespace {

// Preference colours of trackers without a chosen colour.
constexpr int32_t kColorZwtTracker = 114;   // "CamVu ZWT Trackers"
constexpr int32_t kColorTracker = 10;       // "CamVu Trackers"
constexpr int32_t kColorAutoTracker = 115;  // "CamVu Auto Trackers"

// An object is a camera when its parent is itself; the -2 fallback never equals a row, so a
// missing parent reads as not a camera.
bool IsCameraRow(const SceneStore& s, int32_t object) {
  return object >= 0 && SafeStoreInt(s, -2, OBJECT, object, OBJ_PARENT) == object;
}

}  // namespace

// Identity when no transform source is installed or the object is negative.
Transform TrkAxs::ObjectXform(int32_t object, int frame) const {
  Transform x = Transform::Identity();
  if (object_xform_ && object >= 0) object_xform_(object, frame, &x);
  return x;
}

// The zero vector when no path source is installed or the object is negative.
Vector TrkAxs::PathPosition(int32_t object, int frame) const {
  return path_position_ && object >= 0 ? path_position_(object, frame) : Vector{};
}

// Once solved, the solver's outcome (TRACKER_GOTFAR) decides; before that, the request
// (TRACKER_WANTFAR).
int32_t TrkAxs::IsFar(int32_t tracker) const {
  if (SafeStoreInt(*scene_, 0, TRACKER, tracker, TRACKER_ISSOLVED))
    return SafeStoreInt(*scene_, 0, TRACKER, tracker, TRACKER_GOTFAR);
  return SafeStoreInt(*scene_, 0, TRACKER, tracker, TRACKER_WANTFAR);
}

// The solved coordinates replace the seed only on unlocked axes, and only when the tracker is
// solved (ISSOLVED exactly 1), is not a seed and does not have all three axes locked. Example: X
// locked, seed (1,2,3), solved (4,5,6) gives (1,5,6).
Vector TrkAxs::LockTarget(int32_t tracker) const {
  Vector seed = SafeStoreValue<Vector>(*scene_, DT_VECTOR, Vector{}, TRACKER, tracker,
                                       TRACKER_SEED);
  const int32_t locks = SafeStoreInt(*scene_, 0, TRACKER, tracker, TRACKER_AXLOCK) & kAxisLockMask;
  if (locks == kAxisLockXYZ || SafeStoreInt(*scene_, 0, TRACKER, tracker, TRACKER_ISSEED) ||
      SafeStoreInt(*scene_, 0, TRACKER, tracker, TRACKER_ISSOLVED) != 1)
    return seed;
  const Vector solved = SafeStoreValue<Vector>(*scene_, DT_VECTOR, Vector{}, TRACKER, tracker,
                                               TRACKER_SOLVE);
  if (!(locks & kAxisLockX)) seed.x = solved.x;
  if (!(locks & kAxisLockY)) seed.y = solved.y;
  if (!(locks & kAxisLockZ)) seed.z = solved.z;
  return seed;
}

// Far-ness here follows the request, not the solve, so the seed stays a direction added to the
// path position even when the solve found it near; the result is always true.
bool TrkAxs::SeedPosAt(int32_t tracker, int frame, Vector* out) const {
  const Vector p = LockTarget(tracker);
  const int32_t object = ObjectOf(tracker);
  if (SafeStoreInt(*scene_, 0, TRACKER, tracker, TRACKER_WANTFAR))
    *out = p + PathPosition(object, frame);
  else if (IsCameraRow(*scene_, object))
    *out = p;
  else
    *out = TransformPoint(p, ObjectXform(object, frame));
  return true;
}

// Undoes SeedPosAt's three cases in the same order, so writing a position and reading it back at
// the same frame returns it.
void TrkAxs::SetSeedPosAt(int32_t tracker, int frame, const Vector& world) {
  const int32_t object = ObjectOf(tracker);
  Vector seed;
  if (SafeStoreInt(*scene_, 0, TRACKER, tracker, TRACKER_WANTFAR))
    seed = world - PathPosition(object, frame);
  else if (IsCameraRow(*scene_, object))
    seed = world;
  else
    seed = TransformPoint(world, ObjectXform(object, frame).Inverse());
  SetStoreVector(*scene_, seed, TRACKER, tracker, TRACKER_SEED);
}

// False for an unsolved tracker or an individually solved one without a key at this frame.
bool TrkAxs::SolvedPosAt(int32_t tracker, int frame, Vector* out) const {
  const int32_t solved = SafeStoreInt(*scene_, 0, TRACKER, tracker, TRACKER_ISSOLVED);
  if (solved == 0) return false;
  // A per-frame path key is returned as stored, without the object transform or path position.
  if (solved == kIndividSolved) {
    Vector p;
    if (IndividualPosAt(tracker, frame, &p) == kIndividNone) return false;
    *out = p;
    return true;
  }
  const Vector p = SafeStoreValue<Vector>(*scene_, DT_VECTOR, Vector{}, TRACKER, tracker,
                                          TRACKER_SOLVE);
  const int32_t object = ObjectOf(tracker);
  // Unlike the seed, the solved point follows the solve's far outcome.
  if (SafeStoreInt(*scene_, 0, TRACKER, tracker, TRACKER_GOTFAR))
    *out = p + PathPosition(object, frame);
  else if (IsCameraRow(*scene_, object))
    *out = p;
  else
    *out = TransformPoint(p, ObjectXform(object, frame));
  return true;
}

// Drops the found flag; callers that must tell an unsolved tracker apart use the other overload.
Vector TrkAxs::SolvedPosAt(int32_t tracker, int frame) const {
  Vector p;
  SolvedPosAt(tracker, frame, &p);
  return p;
}

int32_t TrkAxs::IndividualPosAt(int32_t tracker, int frame, Vector* out) const {
  const NodeTab* row = trk::Row(*scene_, TRACKER, tracker);
  const ListHdr* list = trk::List(row, TRACKER_INDPATH, DT_INDIVIDKEY, sizeof(IndividKey));
  // Frames outside the path read as kIndividNone at the origin; the bound check here keeps
  // trk::Elem from supplying the list's default element.
  const IndividKey e = frame >= 0 && frame < trk::Count(list)
                           ? trk::Elem<IndividKey>(list, frame)
                           : IndividKey{kIndividNone, 0, 0, 0};
  // out may be null when only the state is wanted.
  if (out) *out = Vector{e.x, e.y, e.z};
  return e.state;
}

void TrkAxs::SetIndividualPosAt(int32_t tracker, int frame, const Vector& pos, int32_t state) {
  // Negative frames have no path slot and are ignored.
  if (frame < 0) return;
  const IndividKey e{state, static_cast<float>(pos.x), static_cast<float>(pos.y),
                     static_cast<float>(pos.z)};
  scene_->Set(DT_INDIVIDKEY, &e, sizeof(e), TRACKER, tracker, TRACKER_INDPATH, frame);
}

void TrkAxs::ClearIndividualPath(int32_t tracker) {
  const int32_t n = scene_->GetSafeCount(TRACKER, tracker, TRACKER_INDPATH);
  // Deletes every element from index 0; a missing or empty path is left alone.
  if (n > 0) scene_->Delete(n, TRACKER, tracker, TRACKER_INDPATH, 0);
}

// A chosen colour wins, taken from TRACKER_ALTCOLOR when the alternate-colour flag is set;
// otherwise ZWT trackers, then trackers without a blip (read as -1), then the rest get their
// preference colours.
int32_t TrkAxs::DisplayColor(int32_t tracker) const {
  const bool alternate = taffy_flags_ && (*taffy_flags_ & kTaffyAltTrackerColor);
  const int32_t color = SafeStoreInt(*scene_, kNoChosenColor, TRACKER, tracker,
                                     alternate ? TRACKER_ALTCOLOR : TRACKER_COLOR);
  if (color != kNoChosenColor) return color;
  if (IsZWT(tracker)) return PrefColor(kColorZwtTracker);
  if (SafeStoreInt(*scene_, -1, TRACKER, tracker, TRACKER_BLIP) < 0) return PrefColor(kColorTracker);
  return PrefColor(kColorAutoTracker);
}

}  // namespace molt
