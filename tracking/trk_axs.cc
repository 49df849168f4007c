// The tracker-access facet's wiring, its per-tracker cache, the creation of trackers and the
// plain accessors of single attributes.
#include "tracking/trk_axs.h"

#include <unordered_map>

#include "foundation/check.h"
#include "graph/key_channels.h"
#include "panels/warn_locked.h"
#include "scene/object_attr_numbers.h"
#include "scene/pref_store.h"
#include "scene/scene_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_text.h"
#include "scene/store_values.h"
#include "tracking/tracker_attrs.h"
#include "tracking/trk_nodes.h"

namespace molt {
namespace {

// Preferences a new tracker takes its settings from.
constexpr int32_t kPrefDefaultTrackerType = 422;
constexpr int32_t kPrefCrossHairWid = 257;
constexpr int32_t kPrefCrossHairHei = 258;
constexpr int32_t kPrefNnMinAmplitude = 418;
constexpr int32_t kPrefNnParam = 419;
constexpr int32_t kPrefNnSearchFraction = 420;
constexpr int32_t kPrefNnSpotReduction = 421;

// A new tracker's pattern: 0.02 wide, and as high as that is square on a 1.777 frame.
constexpr double kNewSizeW = 0.02;
constexpr double kNewSizeH = 0.011254924029262803;  // 0.02 / 1.777
// The same search margins that SetDone restores when a tracker's search default is all zero.
constexpr double kNewSearchU = 0.015;
constexpr double kNewSearchV = 0.02;

// Makes one of the tracker's on/off key lists with -1 as its default element. TrackerFrames reads
// the elements as frames, with the sign bit marking a key that turns the track on.
void NewOnOffList(SceneStore& s, int32_t t, int32_t attr) {
  NewStoreList(s, DT_ENABLEKEY, int32_t{-1}, TRACKER, t, attr);
}

// Makes an animated channel whose default element carries (v0, v1): the value the channel has
// while it holds no keys.
void NewChannel(SceneStore& s, int32_t t, int32_t attr, double v0, double v1 = 0) {
  NewStoreList(s, DT_GENKEY, ChannelDefault(v0, v1), TRACKER, t, attr);
}

}  // namespace

int32_t TNTracker(const SceneStore& scene) { return RowCount(scene, TRACKER); }

// Only stores the three pointers. The document and the preference store stay null until
// AttachDocument and SetPreferences are called.
TrkAxs::TrkAxs(SceneStore* scene, const int32_t* active_object, const int32_t* taffy_flags)
    : scene_(scene), active_object_(active_object), taffy_flags_(taffy_flags) {}

// The facet owns every cache entry, so each one is deleted here.
TrkAxs::~TrkAxs() {
  for (TrkCacheEntry* e : cache_) delete e;
  cache_.Clear();
}

SceneDocument& TrkAxs::doc() const {
  // The operations above the document need AttachDocument to have run. Callers that may lack a
  // document test has_document() first.
  MOLT_CHECK(doc_);
  return *doc_;
}

int32_t TrkAxs::PrefIntOr(int32_t number, int32_t fallback) const {
  // With no store set, the program's preference store is used. With neither store, or a value
  // SafeStoreInt cannot read, the fallback is returned.
  const SceneStore* prefs = prefs_ ? prefs_ : PrefStore();
  return prefs ? SafeStoreInt(*prefs, fallback, number) : fallback;
}

double TrkAxs::PrefDoubleOr(int32_t number, double fallback) const {
  const SceneStore* prefs = prefs_ ? prefs_ : PrefStore();
  return prefs ? SafeStoreDouble(*prefs, fallback, number) : fallback;
}

// The lock rule: on a locked tracker the caller gets true after the warning and returns without
// writing anything.
bool TrkAxs::Refuses(int32_t tracker) const {
  if (!IsLocked(tracker)) return false;
  WarnLocked();
  return true;
}

// ---- Creation

int32_t TrkAxs::NewTracker(int32_t object) {
  SceneStore& s = *scene_;
  // An object index outside the OBJECT table creates nothing and returns -1.
  if (!MOLT_CHECK(object >= 0 && object < RowCount(s, OBJECT))) return -1;
  // The new tracker takes the index equal to the current count, so it is appended after every
  // existing tracker.
  const int32_t t = TrackerCount();
  s.NewNodeTab(TRACKER, t);
  NewOnOffList(s, t, TRACKER_ENA);
  // The key list's default element has frame -1, and the record list's default element is all
  // zero; Stored and KeyAt hand back these defaults outside the lists.
  NewStoreList(s, DT_TRACKERKEY, TrackerKey{-1, 0, 0}, TRACKER, t, TRACKER_KEY);
  NewStoreList(s, DT_TRACKERHIST, TrackerHist{0, 0, 0, 0}, TRACKER, t, TRACKER_HIST);

  // The first tracker of a scene is number 1, whatever the counter held.
  const int32_t n = t == 0 ? 1 : SafeStoreInt(s, 1, SCENE, SCENE_NEXT_TRACKER);
  // The counter moves one past the number used. For example, a counter of 7 names the tracker
  // "Tracker7" and leaves 8; the first tracker of a scene always leaves 2.
  SetStoreInt(s, n + 1, SCENE, SCENE_NEXT_TRACKER);
  StringBuf name;
  name.AssignText("Tracker");
  name.AppendInt(n);
  SetStoreText(s, name.Text(), TRACKER, t, TRACKER_NAME);
  // The tracker type comes from the preference, and is TRK_TYPE_MATCH when the preference cannot
  // be read.
  SetStoreInt(s, PrefIntOr(kPrefDefaultTrackerType, TRK_TYPE_MATCH), TRACKER, t, TRACKER_TYPE);
  NewChannel(s, t, TRACKER_SIZE, kNewSizeW, kNewSizeH);
  NewChannel(s, t, TRACKER_XSRCH, kNewSearchU, kNewSearchV);

  SetStoreInt(s, 0, TRACKER, t, TRACKER_BWD);
  SetStoreDouble(s, 1.0, TRACKER, t, TRACKER_GAIN);
  SetStoreDouble(s, 0.0, TRACKER, t, TRACKER_BRITE);
  SetStoreInt(s, 0, TRACKER, t, TRACKER_ISSEL);
  SetStoreInt(s, object, TRACKER, t, TRACKER_OBJ);
  SetStoreInt(s, 0, TRACKER, t, TRACKER_DONE);
  SetStoreInt(s, 0, TRACKER, t, TRACKER_AUTOKEY);
  const UniqueId uid = NewUniqueId();
  // The fresh unique id is what SyncCache and IndexOfUid use to match this tracker to its cache
  // entry.
  SetStoreId(s, uid, TRACKER, t, TRACKER_RUID);

  SetStoreVector(s, Vector{}, TRACKER, t, TRACKER_SEED);
  SetStoreInt(s, 0, TRACKER, t, TRACKER_ISSEED);
  SetStoreInt(s, 0, TRACKER, t, TRACKER_AXLOCK);
  SetStoreVector(s, Vector{}, TRACKER, t, TRACKER_SOLVE);
  SetStoreInt(s, 0, TRACKER, t, TRACKER_ISSOLVED);
  SetStoreInt(s, 0, TRACKER, t, TRACKER_WANTFAR);
  SetStoreInt(s, 0, TRACKER, t, TRACKER_GOTFAR);
  SetStoreDouble(s, 0.0, TRACKER, t, TRACKER_ERR);
  // -1 here and in TRACKER_BLIP and TRACKER_BLFRM are the "no link" values; ClearBlipLink writes
  // the same -1 pair.
  SetStoreInt(s, -1, TRACKER, t, TRACKER_LINK);
  SetStoreDouble(s, 0.0, TRACKER, t, TRACKER_DIST);
  SetStoreInt(s, -1, TRACKER, t, TRACKER_BLIP);
  SetStoreInt(s, -1, TRACKER, t, TRACKER_BLFRM);
  SetStoreInt(s, 0, TRACKER, t, TRACKER_MIX);

  NewChannel(s, t, TRACKER_WEIGHT, 1.0);
  const GenKey weight{{1.0, 0, 0}, 0, kKeyLinear};
  // Element 0 of the weight channel is overwritten with a linear key of 1.0. The channel therefore
  // starts with the one key that DeleteWeightKeys never removes.
  s.Set(DT_GENKEY, &weight, sizeof(weight), TRACKER, t, TRACKER_WEIGHT, 0);

  SetStoreInt(s, 1, TRACKER, t, TRACKER_EXPORTABLE);
  NewStoreList(s, DT_INDIVIDKEY, IndividKey{0, 0, 0, 0}, TRACKER, t, TRACKER_INDPATH);
  SetStoreInt(s, kNoChosenColor, TRACKER, t, TRACKER_COLOR);
  SetStoreInt(s, 1, TRACKER, t, TRACKER_SHOWN);
  SetStoreInt(s, 0, TRACKER, t, TRACKER_POLAR);
  SetStoreInt(s, 0, TRACKER, t, TRACKER_ISZWT);
  NewChannel(s, t, TRACKER_OFFSET, 0);
  NewOnOffList(s, t, TRACKER_HASOFF);
  NewOnOffList(s, t, TRACKER_HANDANIM);
  SetStoreInt(s, kNoChosenColor, TRACKER, t, TRACKER_ALTCOLOR);
  s.NewNodeTab(TRACKER, t, TRACKER_UATTR);

  InitPlanarAttrs(t);

  SetStoreInt(s, 0, TRACKER, t, TRACKER_CLIFF);
  // The crosshair arms: AUX0 carries the width in its first component, and AUX1 carries the height
  // in its second. The fallbacks are 0.15 and 0.25.
  NewChannel(s, t, TRACKER_AUX0, PrefDoubleOr(kPrefCrossHairWid, 0.15));
  NewChannel(s, t, TRACKER_AUX1, 0, PrefDoubleOr(kPrefCrossHairHei, 0.25));
  NewChannel(s, t, TRACKER_ILLUMR, 1.0);
  NewChannel(s, t, TRACKER_ILLUMG, 1.0);
  NewChannel(s, t, TRACKER_ILLUMB, 1.0);
  SetStoreText(s, "", TRACKER, t, TRACKER_NNMODEL);
  SetStoreDouble(s, PrefDoubleOr(kPrefNnMinAmplitude, 0), TRACKER, t, TRACKER_NNMINAMP);
  SetStoreDouble(s, PrefDoubleOr(kPrefNnParam, 0), TRACKER, t, TRACKER_NNPARAM);
  SetStoreDouble(s, PrefDoubleOr(kPrefNnSearchFraction, 0), TRACKER, t, TRACKER_NNSEARCH);
  SetStoreDouble(s, PrefDoubleOr(kPrefNnSpotReduction, 0), TRACKER, t, TRACKER_NNSPOTRED);

  // The tracker is appended to the object's OBJ_TRACKERS only when that list exists; otherwise the
  // object does not list it.
  if (s.GetSafeType(OBJECT, object, OBJ_TRACKERS) == DT_LIS)
    SetStoreInt(s, t, OBJECT, object, OBJ_TRACKERS, s.GetCount(OBJECT, object, OBJ_TRACKERS));
  // The new tracker has no cache entry until this call, and CacheEntry(t) is null before it.
  SyncCache();
  return t;
}

UniqueId TrkAxs::Uid(int32_t tracker) const {
  // 0 when the tracker has no id or the index is outside the table.
  return SafeStoreId(*scene_, 0, TRACKER, tracker, TRACKER_RUID);
}

int32_t TrkAxs::IndexOfUid(UniqueId id) const {
  return FindIndexByUid(*scene_, id, TRACKER, TRACKER_RUID);
}

// ---- The cache

void TrkAxs::SyncCache() {
  {
    // The cache lock is held only while the entries are re-matched. RefreshSelected runs after the
    // lock is released.
    std::lock_guard<std::mutex> lock(cache_lock_);
    const int32_t n = TrackerCount();
    // The first entry of each id, as a search from the front would find it.
    std::unordered_map<UniqueId, int32_t> by_uid;
    by_uid.reserve(static_cast<size_t>(cache_.Count()));
    // emplace keeps the first index for a repeated id. A later entry with the same id is never
    // moved, so it is deleted below.
    for (int32_t i = 0; i < cache_.Count(); ++i) by_uid.emplace(cache_[i]->uid, i);
    Tab<TrkCacheEntry*> next;
    next.Reserve(n > 0 ? n : 1);
    for (int32_t k = 0; k < n; ++k) {
      // Moving an entry nulls its old slot and erases its id. The entry can then go to only one
      // tracker, and it escapes the deletion of leftovers. For example, entries [A, B, C] with
      // trackers [A, C, D] become [A, C, new D], and B is freed.
      auto found = by_uid.find(Uid(k));
      if (found != by_uid.end() && cache_[found->second]) {
        next.Append(cache_[found->second]);  // keeps its patterns and first index
        cache_[found->second] = nullptr;
        by_uid.erase(found);
      } else {
        next.Append(new TrkCacheEntry(scene_, k));
      }
    }
    for (TrkCacheEntry* e : cache_) delete e;  // trackers that are gone
    cache_ = std::move(next);
    // After re-matching, there is exactly one entry per tracker index.
    MOLT_CHECK(cache_.Count() == TrackerCount());
  }
  RefreshSelected();
}

// Unlike SyncCache, every entry is replaced, so cached patterns are lost. The selection is only
// marked stale, and it is rebuilt by the next SelectedCount or SelectedAt.
void TrkAxs::RebuildCache() {
  {
    std::lock_guard<std::mutex> lock(cache_lock_);
    for (TrkCacheEntry* e : cache_) delete e;
    cache_.Clear();
    const int32_t n = TrackerCount();
    for (int32_t k = 0; k < n; ++k) cache_.Append(new TrkCacheEntry(scene_, k));
  }
  stale_ = true;
}

int32_t TrkAxs::CacheCount() const {
  std::lock_guard<std::mutex> lock(cache_lock_);
  return cache_.Count();
}

UniqueId TrkAxs::CacheUid(int32_t i) const {
  std::lock_guard<std::mutex> lock(cache_lock_);
  return cache_[i]->uid;
}

TrkCacheEntry* TrkAxs::CacheEntry(int32_t i) const {
  std::lock_guard<std::mutex> lock(cache_lock_);
  // Bounds are checked under the lock, so an index from before a SyncCache gives null rather than
  // a freed slot.
  return i >= 0 && i < cache_.Count() ? cache_[i] : nullptr;
}

// ---- Plain accessors

int32_t TrkAxs::ObjectOf(int32_t tracker) const {
  // -1 for a tracker without a stored object, which also makes ShotOf fall back to -1.
  return SafeStoreInt(*scene_, -1, TRACKER, tracker, TRACKER_OBJ);
}

int32_t TrkAxs::ShotOf(int32_t tracker) const {
  return SafeStoreInt(*scene_, -1, OBJECT, ObjectOf(tracker), OBJ_SHOT);
}

double TrkAxs::ShotAspect(int32_t tracker) const {
  const double a = SafeStoreDouble(*scene_, 1.0, SHOT, ShotOf(tracker), SHOT_ASPECT);
  return a > 0 ? a : 1.0;  // a damaged aspect must not divide by zero
}

int32_t TrkAxs::ShotStart(int32_t tracker) const {
  // 0 when the shot or its start cannot be read; ShotEnd does the same.
  return SafeStoreInt(*scene_, 0, SHOT, ShotOf(tracker), SHOT_START);
}

int32_t TrkAxs::ShotEnd(int32_t tracker) const {
  return SafeStoreInt(*scene_, 0, SHOT, ShotOf(tracker), SHOT_END);
}

int32_t TrkAxs::Type(int32_t tracker) const {
  return SafeStoreInt(*scene_, TRK_TYPE_MATCH, TRACKER, tracker, TRACKER_TYPE);
}

void TrkAxs::SetType(int32_t tracker, int32_t type) {
  if (Refuses(tracker)) return;
  SetStoreInt(*scene_, type, TRACKER, tracker, TRACKER_TYPE);
}

int32_t TrkAxs::IsLocked(int32_t tracker) const {
  // Reads the row directly, giving 0 when the tracker has no row or no TRACKER_DONE.
  return trk::Int(trk::Row(*scene_, TRACKER, tracker), TRACKER_DONE, 0);
}

int32_t TrkAxs::IsBackward(int32_t tracker) const {
  return trk::Int(trk::Row(*scene_, TRACKER, tracker), TRACKER_BWD, 0);
}

void TrkAxs::PutBackwardFlag(int32_t tracker, int32_t flag) {
  if (Refuses(tracker)) return;
  SetStoreInt(*scene_, flag, TRACKER, tracker, TRACKER_BWD);
}

void TrkAxs::SetMix(int32_t tracker, int32_t frames) {
  if (Refuses(tracker)) return;
  SetStoreInt(*scene_, frames, TRACKER, tracker, TRACKER_MIX);
}

void TrkAxs::SetCliffhanger(int32_t tracker, int32_t flag) {
  if (Refuses(tracker)) return;
  SetStoreInt(*scene_, flag, TRACKER, tracker, TRACKER_CLIFF);
}

int32_t TrkAxs::IsShown(int32_t tracker) const {
  // A tracker without TRACKER_SHOWN counts as shown.
  return SafeStoreInt(*scene_, 1, TRACKER, tracker, TRACKER_SHOWN);
}

// Display flags, axis locks, solve results, blip links and names are written without the lock
// rule.
void TrkAxs::SetShown(int32_t tracker, int32_t flag) {
  SetStoreInt(*scene_, flag, TRACKER, tracker, TRACKER_SHOWN);
}

int32_t TrkAxs::IsZWT(int32_t tracker) const {
  return SafeStoreInt(*scene_, 0, TRACKER, tracker, TRACKER_ISZWT);
}

void TrkAxs::SetAxisLocks(int32_t tracker, int32_t bits) {
  const int32_t old = SafeStoreInt(*scene_, 0, TRACKER, tracker, TRACKER_AXLOCK);
  // The old value keeps its bits outside kAxisLockMask, such as the pegged bit. The mask's bits
  // come from `bits` alone.
  SetStoreInt(*scene_, bits | (old & ~kAxisLockMask), TRACKER, tracker, TRACKER_AXLOCK);
}

void TrkAxs::SetPegged(int32_t tracker, int32_t flag) {
  const int32_t old = SafeStoreInt(*scene_, 0, TRACKER, tracker, TRACKER_AXLOCK);
  // Sets or clears the pegged bit only; the axis lock bits are left as they were.
  const int32_t now = flag ? (old | kAxisPegged) : (old & ~kAxisPegged);
  SetStoreInt(*scene_, now, TRACKER, tracker, TRACKER_AXLOCK);
}

void TrkAxs::ClearBlipLink(int32_t tracker) {
  SetStoreInt(*scene_, -1, TRACKER, tracker, TRACKER_BLIP);
  SetStoreInt(*scene_, -1, TRACKER, tracker, TRACKER_BLFRM);
}

void TrkAxs::SetSolved(int32_t tracker, const Vector& position, int32_t state) {
  // The position and its state are written together, so TRACKER_ISSOLVED always describes the
  // stored TRACKER_SOLVE.
  SetStoreVector(*scene_, position, TRACKER, tracker, TRACKER_SOLVE);
  SetStoreInt(*scene_, state, TRACKER, tracker, TRACKER_ISSOLVED);
}

void TrkAxs::GetName(int32_t tracker, StringBuf* out) const {
  GetStoreText(*scene_, out, TRACKER, tracker, TRACKER_NAME);
}

void TrkAxs::SetName(int32_t tracker, const char* name) {
  // A null name is stored as empty text.
  SetStoreText(*scene_, name ? name : "", TRACKER, tracker, TRACKER_NAME);
}

}  // namespace molt
