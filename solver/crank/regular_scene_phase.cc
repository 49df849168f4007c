/*
 * Answers each PhaseView query from a SceneDocument and writes solution values straight back into
 * it. Every row-based method first checks the row through HasRow, so a missing row reads as the
 * caller's fallback or a default value, and a write to it is skipped. List readers also check that
 * the attribute is a list of the expected element type before indexing it. Most object queries
 * forward to the document's object accessors, and channel reads go to the shared key-channel
 * helpers. Path and field-of-view filtering go through one process-wide hook; until a hook is set,
 * those calls do nothing.
 */
#include "solver/crank/regular_scene_phase.h"

#include <atomic>

#include "graph/key_channels.h"
#include "lens/lens_params.h"
#include "scene/document/scene_document.h"
#include "scene/item_attr_numbers.h"
#include "scene/node_tree.h"
#include "scene/object_attr_numbers.h"
#include "scene/store_text.h"
#include "scene/store_values.h"
#include "solver/crank/crank.h"
#include "tracking/tracker_attrs.h"
#include "tracking/tracker_frames.h"

namespace molt {
namespace {

// Scene attribute that enables texture extraction after a solve (solver step 5).
constexpr int32_t kSceneRunTextureAttr = 62;
// Solver steps at or above this number are not the regular scene's.
constexpr int32_t kFirstForeignStep = 100;

// Shared by every RegularScenePhase instance and null until SetFilterHook stores a function;
// atomic so a hook stored on one thread is seen by a load on another.
std::atomic<RegularScenePhase::FilterFn> filter_hook{nullptr};

// The list at the path when it holds elements of `type`, else null.
const ListHdr* ListOf(const SceneStore& s, int32_t type, int32_t kind, int32_t row,
                      int32_t attribute) {
  // A non-list attribute gives null, so callers never index a value that is not a list.
  if (s.GetSafeType(kind, row, attribute) != DT_LIS) return nullptr;
  const auto* list = static_cast<const ListHdr*>(s.NodeAt(kind, row, attribute));
  // Both a null node and a list of another element type give null, which keeps the callers' DT_INT
  // or DT_CHAR reads matched to the stored elements.
  return list && list->Elem_Type() == type ? list : nullptr;
}

}  // namespace

void RegularScenePhase::SetFilterHook(FilterFn filter) { filter_hook.store(filter); }

bool RegularScenePhase::HasRow(int32_t kind, int32_t row) const {
  // Negative rows are rejected, and a row must be below the kind's row count.
  return row >= 0 && row < RowCount(*doc_, kind);
}

const SceneStore& RegularScenePhase::Preferences() const { return doc_->prefs(); }
int32_t RegularScenePhase::ObjectCount() const { return RowCount(*doc_, OBJECT); }
int32_t RegularScenePhase::TrackerCount() const { return RowCount(*doc_, TRACKER); }

int32_t RegularScenePhase::SceneInt(int32_t attribute, int32_t fallback) const {
  // Scene attributes are addressed as rows of the SCENE kind, so an attribute number at or past
  // that row count reads as the fallback without querying the store.
  return RowCount(*doc_, SCENE) > attribute ? SafeStoreInt(*doc_, fallback, SCENE, attribute)
                                            : fallback;
}

double RegularScenePhase::SceneDouble(int32_t attribute, double fallback) const {
  return RowCount(*doc_, SCENE) > attribute
             ? SafeStoreDouble(*doc_, fallback, SCENE, attribute)
             : fallback;
}

// Textures follow scene attribute 62 and autoplace follows set_full_auto. Every other step below
// 100 reads as enabled, negative numbers included, and 100 or above as disabled. For example, step
// 8 gives 1 and step 100 gives 0.
int RegularScenePhase::IsStepEnabled(int32_t step) const {
  if (step == kStepTextures) return SceneInt(kSceneRunTextureAttr, 0) != 0;
  if (step == kStepAutoplace) return full_auto_ != 0;
  return step < kFirstForeignStep;
}

int32_t RegularScenePhase::ItemInt(int32_t kind, int32_t row, int32_t attribute,
                                   int32_t fallback) const {
  return HasRow(kind, row) ? SafeStoreInt(*doc_, fallback, kind, row, attribute) : fallback;
}

double RegularScenePhase::ItemDouble(int32_t kind, int32_t row, int32_t attribute,
                                     double fallback) const {
  return HasRow(kind, row) ? SafeStoreDouble(*doc_, fallback, kind, row, attribute) : fallback;
}

Vector RegularScenePhase::ItemVector(int32_t kind, int32_t row, int32_t attribute) const {
  return HasRow(kind, row) ? SafeStoreValue<Vector>(*doc_, DT_VECTOR, Vector{}, kind, row,
                                                    attribute)
                           : Vector{};
}

Point RegularScenePhase::ItemPoint(int32_t kind, int32_t row, int32_t attribute) const {
  return HasRow(kind, row) ? SafeStoreValue<Point>(*doc_, DT_POINT, Point{}, kind, row, attribute)
                           : Point{};
}

void RegularScenePhase::ItemName(int32_t kind, int32_t row, StringBuf* out) const {
  // Cleared first so a missing row, or an attribute 0 that is not a string, leaves an empty name.
  out->AssignText("");
  if (HasRow(kind, row) && doc_->GetSafeType(kind, row, 0) == DT_STR) {
    GetStoreText(*doc_, out, kind, row, 0);
  }
}

int32_t RegularScenePhase::ItemListInt(int32_t kind, int32_t row, int32_t attribute, int32_t i,
                                       int32_t fallback) const {
  if (!HasRow(kind, row)) return fallback;
  const ListHdr* list = ListOf(*doc_, DT_INT, kind, row, attribute);
  // An index outside [0, Count) returns the fallback. For example, i = 3 on a three-element list
  // returns the fallback.
  if (!list || i < 0 || i >= list->Count()) return fallback;
  int32_t v = fallback;
  doc_->Get(DT_INT, &v, sizeof(v), kind, row, attribute, i);
  return v;
}

int32_t RegularScenePhase::ItemListByte(int32_t kind, int32_t row, int32_t attribute, int32_t i,
                                        int32_t fallback) const {
  if (!HasRow(kind, row)) return fallback;
  const ListHdr* list = ListOf(*doc_, DT_CHAR, kind, row, attribute);
  if (!list || i < 0 || i >= list->Count()) return fallback;
  // Read into an unsigned byte so stored values 128-255 come back as 128-255 rather than as
  // negative numbers.
  uint8_t v = 0;
  doc_->Get(DT_CHAR, &v, 1, kind, row, attribute, i);
  return v;
}

void RegularScenePhase::ObjectTrackers(int32_t object, Tab<int32_t>* out) const {
  // Emptied first, so a missing object or an OBJ_TRACKERS that is not an int list yields an empty
  // list.
  out->SetCount(0);
  // The count is taken only when OBJ_TRACKERS is an int list, so the reads below stay inside it.
  const int32_t n = HasRow(OBJECT, object) && ListOf(*doc_, DT_INT, OBJECT, object, OBJ_TRACKERS)
                        ? doc_->GetCount(OBJECT, object, OBJ_TRACKERS)
                        : 0;
  for (int32_t k = 0; k < n; ++k) {
    int32_t row = -1;
    doc_->Get(DT_INT, &row, sizeof(row), OBJECT, object, OBJ_TRACKERS, k);
    out->Append(row);
  }
}

int32_t RegularScenePhase::StereoPartner(int32_t object) const {
  return HasRow(OBJECT, object) ? doc_->objects().StereoPartner(object) : -1;
}

int32_t RegularScenePhase::AxisLockWord(int32_t object, int32_t frame) const {
  // A frame past the end holds the last word, as every per-frame channel does.
  if (!HasRow(OBJECT, object)) return 0;
  const ListHdr* list = ListOf(*doc_, DT_INT, OBJECT, object, OBJ_AXIS_LOCK);
  // An empty lock list and a negative frame both read as 0.
  if (!list || list->Count() == 0 || frame < 0) return 0;
  // With a 10-word list, frame 25 reads index 9 and frame 4 reads index 4.
  const int32_t f = frame < list->Count() ? frame : list->Count() - 1;
  int32_t v = 0;
  doc_->Get(DT_INT, &v, sizeof(v), OBJECT, object, OBJ_AXIS_LOCK, f);
  return v;
}

int32_t RegularScenePhase::AxisLockSummary(int32_t object) const {
  return HasRow(OBJECT, object) ? doc_->objects().AxisLockSummary(object) : 0;
}

int32_t RegularScenePhase::FovAt(int32_t object, int32_t frame, double* fov) const {
  *fov = 0;
  return HasRow(OBJECT, object) ? doc_->objects().FovAt(object, frame, fov) : 0;
}

int32_t RegularScenePhase::FovSeedAt(int32_t object, int32_t frame, double* fov) const {
  *fov = 0;
  return HasRow(OBJECT, object) ? doc_->objects().FovSeedAt(object, frame, fov) : 0;
}

int32_t RegularScenePhase::PathKeyAt(int32_t object, int32_t frame, HexKey* out,
                                     int mode) const {
  *out = HexKey();
  // A missing object returns kNoValue with out left as a default HexKey.
  return HasRow(OBJECT, object) ? doc_->objects().PathKeyAt(object, frame, out, mode) : kNoValue;
}

int32_t RegularScenePhase::XformAt(int32_t object, int32_t frame, XformKey* out,
                                   int mode) const {
  *out = XformKey{Transform::Identity(), kNoValue, 0};
  return HasRow(OBJECT, object) ? doc_->objects().XformAt(object, frame, out, mode) : kNoValue;
}

int32_t RegularScenePhase::ImageWidth(int32_t shot) const {
  // A shot outside the runtime table reads as the default width; ImageHeight does the same for
  // height.
  return shot >= 0 && shot < doc_->shot_runtimes().Count() ? doc_->shot_runtimes().Width(shot)
                                                           : ShotRuntime::kDefaultWidth;
}

int32_t RegularScenePhase::ImageHeight(int32_t shot) const {
  return shot >= 0 && shot < doc_->shot_runtimes().Count() ? doc_->shot_runtimes().Height(shot)
                                                           : ShotRuntime::kDefaultHeight;
}

void RegularScenePhase::ReadChannelAtFrames(double* out, const int32_t* frames, int32_t count,
                                            int flags, int32_t kind, int32_t row,
                                            int32_t attribute, double fallback) const {
  // For a missing row every output is filled with the fallback.
  if (!HasRow(kind, row)) {
    for (int32_t i = 0; i < count; ++i) out[i] = fallback;
    // With kChannelWeights the fallback also goes through LinearWeight, so the caller always
    // receives weights in one form, whether or not the row exists.
    if (flags & kChannelWeights) {
      for (int32_t i = 0; i < count; ++i) out[i] = LinearWeight(out[i]);
    }
    return;
  }
  ::molt::ReadChannelAtFrames(*doc_, out, frames, count, flags, kind, row, attribute, fallback);
}

int32_t RegularScenePhase::ChannelKeyCount(int32_t kind, int32_t row, int32_t attribute) const {
  // Gives 0 for a missing row or for an attribute that is not a key list, so ChannelKeyFrame
  // rejects every key there.
  if (!HasRow(kind, row) || !IsKeyList(*doc_, kind, row, attribute)) return 0;
  return doc_->GetCount(kind, row, attribute);
}

int32_t RegularScenePhase::ChannelKeyFrame(int32_t kind, int32_t row, int32_t attribute,
                                           int32_t key) const {
  // A key index outside the channel's key count returns -1; this also covers channels with no
  // keys.
  if (key < 0 || key >= ChannelKeyCount(kind, row, attribute)) return -1;
  GenKey k{};
  doc_->Get(DT_GENKEY, &k, sizeof(k), kind, row, attribute, key);
  return k.frame;
}

void RegularScenePhase::ReadTrackerFrames(int32_t tracker, const int32_t* frames, int32_t count,
                                          int32_t* status, Point* positions) const {
  if (!HasRow(TRACKER, tracker)) {
    for (int32_t i = 0; i < count; ++i) {
      status[i] = 0;
      positions[i] = Point{};
    }
    return;
  }
  const TrackerFrames view(doc_->trackers(), tracker);
  // The status of each frame is HistAt's return value, and that frame's position is written in
  // place.
  for (int32_t i = 0; i < count; ++i) status[i] = view.HistAt(frames[i], &positions[i], nullptr, 0);
}

void RegularScenePhase::SetItemInt(int32_t kind, int32_t row, int32_t attribute, int32_t value) {
  // Like every setter here, this one does nothing for a missing row.
  if (HasRow(kind, row)) SetStoreInt(*doc_, value, kind, row, attribute);
}

void RegularScenePhase::SetItemDouble(int32_t kind, int32_t row, int32_t attribute,
                                      double value) {
  if (HasRow(kind, row)) SetStoreDouble(*doc_, value, kind, row, attribute);
}

void RegularScenePhase::SetItemPoint(int32_t kind, int32_t row, int32_t attribute,
                                     const Point& p) {
  if (HasRow(kind, row)) SetStorePoint(*doc_, p, kind, row, attribute);
}

void RegularScenePhase::SetTrackerSolved(int32_t tracker, const Vector& position,
                                         int32_t state) {
  if (!HasRow(TRACKER, tracker)) return;
  // The position is written before the solved state, both on the same tracker row.
  SetStoreVector(*doc_, position, TRACKER, tracker, TRACKER_SOLVE);
  SetStoreInt(*doc_, state, TRACKER, tracker, TRACKER_ISSOLVED);
}

void RegularScenePhase::SetPathKey(int32_t object, int32_t frame, const HexKey& key, int mode) {
  // Negative frames are ignored as well as missing objects.
  if (HasRow(OBJECT, object) && frame >= 0) doc_->objects().SetPathKey(object, frame, key, mode);
}

void RegularScenePhase::SetXformAt(int32_t object, int32_t frame, const XformKey& key,
                                   int mode) {
  if (HasRow(OBJECT, object) && frame >= 0) doc_->objects().SetXformAt(object, frame, key, mode);
}

void RegularScenePhase::InterpolatePath(int32_t object, int seed, int recalc) {
  if (HasRow(OBJECT, object)) doc_->objects().InterpolatePath(object, seed, recalc);
}

void RegularScenePhase::InterpolateFov(int32_t object, int seed) {
  if (HasRow(OBJECT, object)) doc_->objects().InterpolateFov(object, seed);
}

void RegularScenePhase::SetFovHist(int32_t object, int32_t frame, double fov, int32_t valid) {
  if (HasRow(OBJECT, object) && frame >= 0) doc_->objects().SetFovHist(object, frame, fov, valid);
}

void RegularScenePhase::ResetChannel(int32_t kind, int32_t row, int32_t attribute, double value) {
  if (HasRow(kind, row)) ResetKeyChannel(1, *doc_, value, kind, row, attribute);
}

void RegularScenePhase::SetChannelKey(int32_t kind, int32_t row, int32_t attribute,
                                      int32_t frame, double value) {
  // Unlike ResetChannel, this does not create a channel; an attribute that is not already a key
  // list is left alone.
  if (!HasRow(kind, row) || !IsKeyList(*doc_, kind, row, attribute)) return;
  GenKeyTrack track(*doc_, 1, kind, row, attribute);
  track.SetKey1(frame, value);
}

void RegularScenePhase::ScaleChannelKeys(int32_t kind, int32_t row, int32_t attribute,
                                         int32_t first, int32_t last, double factor) {
  // A missing row or a non-key-list attribute changes nothing.
  if (!HasRow(kind, row) || !IsKeyList(*doc_, kind, row, attribute)) return;
  const int32_t n = doc_->GetCount(kind, row, attribute);
  for (int32_t k = 0; k < n; ++k) {
    GenKey key{};
    doc_->Get(DT_GENKEY, &key, sizeof(key), kind, row, attribute, k);
    // The frame range is inclusive at both ends. With first 10, last 20 and factor 0.5, a key at
    // frame 20 holding 4 becomes 2, and a key at frame 21 is untouched.
    if (key.frame < first || key.frame > last) continue;
    // Only the key's first value is scaled, and the key is written back at the same index.
    key.v[0] *= factor;
    doc_->Set(DT_GENKEY, &key, sizeof(key), kind, row, attribute, k);
  }
}

void RegularScenePhase::FilterPath(int32_t object, int32_t first, int32_t last) {
  // The hook is loaded on each call, so one installed after construction still takes effect. The
  // last argument is 0 for the path and 1 for the field of view, and the object goes to the filter
  // without a row check.
  if (FilterFn filter = filter_hook.load()) filter(*doc_, object, first, last, 0);
}

void RegularScenePhase::FilterFov(int32_t object, int32_t first, int32_t last) {
  if (FilterFn filter = filter_hook.load()) filter(*doc_, object, first, last, 1);
}

}  // namespace molt
