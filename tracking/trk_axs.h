// TrkAxs: the tracker-access facet of the scene document. A tracker is one row of node kind
// TRACKER (attributes in tracking/tracker_attrs.h, element layouts in
// tracking/tracker_records.h); every part of the program reads and changes trackers through
// these typed accessors, which take the tracker's index.
//
// Rules every accessor follows:
// - Direction: a tracker tracks forward (TRACKER_BWD 0) or backward (1); its on/off tracks
//   (enabled, offset active, hand-animated) are read and written in that direction.
// - Offset: positions handed to and from callers include the offset channel wherever the
//   offset is active at the frame; stored keys and records never do. A `raw` argument skips
//   the offset.
// - Lock: the writes marked "lock rule" are refused on a locked tracker (TRACKER_DONE): they
//   show the locked-item warning and change nothing.
// - Every change goes through the store's undoable operations, inside the caller's undo hold.
//
// The facet's own state: the per-tracker cache (TrkCacheEntry), kept in step with the tracker
// table by unique id; the cached list of the active object's selected trackers; and the lock
// that guards the tracking step's writes of records, keys and enable keys while trackers are
// tracked on several threads. The accessors take no lock themselves: the tracking step holds
// write_lock() around its writes, and readers of other trackers' records during a parallel
// pass either hold it too or read records frozen before the pass (FrozenRecords).
//
// Threads: the main thread, a remote-control connection's thread while the main thread is
// parked, and tracking workers for their own trackers.
//
// The operations are grouped into files:
//   trk_axs.cc          wiring, the cache, creation, plain accessors
//   trk_onoff.cc        enable, offset-active and hand-animated tracks
//   trk_keys_hist.cc    position keys and per-frame records (the per-frame hot path)
//   trk_channels.cc     size, search, weight, offset, auxiliary and illumination channels
//   trk_compound.cc     locking, reversing the direction, baking the offset
//   trk_selection.cc    the selection cache and the objects' tracker lists
//   trk_positions.cc    3-D positions and the display colour
//   hand_interpolate.cc hand-animated stretches
//   track_frame_hook.cc the tracking step's entry, as far as these operations need it
// and, in the library above the scene document (tracking/ops/): links, projection and
// description text, cloning, seeds and individual paths, prediction, combining, merging,
// splitting and deglitching, ordering, linking and sampling.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "foundation/string_buf.h"
#include "foundation/tab.h"
#include "foundation/transform.h"
#include "foundation/undo.h"
#include "foundation/vector.h"
#include "scene/scene_store.h"
#include "scene/unique_id.h"
#include "tracking/frozen_records.h"
#include "tracking/tracker_records.h"
#include "tracking/trk_cache_entry.h"

namespace molt {

class SceneDocument;
struct TrackFrameContext;

// Bit of the document's taffy flags: trackers show and take their alternate colour.
inline constexpr int32_t kTaffyAltTrackerColor = 0x100;

// Number of trackers (rows of node kind TRACKER).
int32_t TNTracker(const SceneStore& scene);

class TrkAxs {
 public:
  // The document's store, its active object and its taffy flags (none owned).
  TrkAxs(SceneStore* scene, const int32_t* active_object, const int32_t* taffy_flags);
  ~TrkAxs();
  TrkAxs(const TrkAxs&) = delete;
  TrkAxs& operator=(const TrkAxs&) = delete;

  SceneStore& scene() const { return *scene_; }
  // The preference store new trackers and predictions read (null: the program's, and without
  // one the factory values).
  void SetPreferences(const SceneStore* prefs) { prefs_ = prefs; }
  // The document this facet belongs to; the operations above the document need it.
  void AttachDocument(SceneDocument* doc) { doc_ = doc; }
  SceneDocument& doc() const;
  bool has_document() const { return doc_ != nullptr; }

  // What the 3-D positions need of the objects (the document installs both): an object's
  // transform at a frame (object to world; solved path, else seed path; identity and false
  // without a value) and its path position.
  using ObjectXformFn = std::function<bool(int32_t object, int frame, Transform* out)>;
  using PathPositionFn = std::function<Vector(int32_t object, int frame)>;
  void SetObjectXformSource(ObjectXformFn source) { object_xform_ = std::move(source); }
  void SetPathPositionSource(PathPositionFn source) { path_position_ = std::move(source); }

  // The lock of the tracking step's writes (a recursive lock, as the step's writes nest).
  std::recursive_mutex& write_lock() const { return write_lock_; }

  // ---- Trackers and the cache (trk_axs.cc)

  int32_t TrackerCount() const { return TNTracker(*scene_); }
  // Creates a tracker with every default on a camera or moving object, named "Tracker<n>",
  // appended to the object's tracker list; returns its index.
  int32_t NewTracker(int32_t object);
  UniqueId Uid(int32_t tracker) const;
  // The tracker with that id, or -1 (rows stand in increasing id order).
  int32_t IndexOfUid(UniqueId id) const;
  // Re-matches the cache entries to the tracker table by unique id: entries of trackers that
  // are gone are freed, new trackers get entries, a surviving tracker keeps its entry; then
  // rebuilds the selected-tracker list.
  void SyncCache();
  // Frees every entry and makes a fresh one per tracker; the selection becomes stale.
  void RebuildCache();
  int32_t CacheCount() const;
  UniqueId CacheUid(int32_t i) const;
  // Entry i (i = the tracker's index after the last SyncCache), null outside the table.
  TrkCacheEntry* CacheEntry(int32_t i) const;

  // ---- Plain accessors (trk_axs.cc)

  int32_t ObjectOf(int32_t tracker) const;
  int32_t ShotOf(int32_t tracker) const;
  // SHOT_ASPECT (width / height) of the tracker's shot.
  double ShotAspect(int32_t tracker) const;
  // SHOT_START and SHOT_END of the tracker's shot.
  int32_t ShotStart(int32_t tracker) const;
  int32_t ShotEnd(int32_t tracker) const;
  int32_t Type(int32_t tracker) const;
  void SetType(int32_t tracker, int32_t type);  // lock rule
  int32_t IsLocked(int32_t tracker) const;
  int32_t IsBackward(int32_t tracker) const;
  // Sets TRACKER_BWD alone (lock rule); SetBackward converts the key tracks as well.
  void PutBackwardFlag(int32_t tracker, int32_t flag);
  void SetMix(int32_t tracker, int32_t frames);         // lock rule
  void SetCliffhanger(int32_t tracker, int32_t flag);   // lock rule
  int32_t IsShown(int32_t tracker) const;
  void SetShown(int32_t tracker, int32_t flag);
  int32_t IsZWT(int32_t tracker) const;
  // The low four lock bits become `bits`; the pegged bit stays.
  void SetAxisLocks(int32_t tracker, int32_t bits);
  void SetPegged(int32_t tracker, int32_t flag);
  void ClearBlipLink(int32_t tracker);
  void SetSolved(int32_t tracker, const Vector& position, int32_t state);
  void GetName(int32_t tracker, StringBuf* out) const;
  void SetName(int32_t tracker, const char* name);

  // ---- Enable, offset-active and hand-animated tracks (trk_onoff.cc)

  bool IsEnabledAt(int32_t tracker, int frame) const;
  void SetEnableKey(int32_t tracker, int frame, int on);  // lock rule
  // Changes the state of this one frame only (lock rule).
  void SetEnabledAt(int32_t tracker, int frame, int on);
  bool DeleteEnableKeys(int32_t tracker, int frame, int flags);
  bool HasEnableKeyAt(int32_t tracker, int frame) const;
  // The enabled frames within [first, last] as pairs (start, end), inclusive, increasing.
  void EnableSpans(int32_t tracker, int first, int last, Tab<int32_t>* spans) const;

  bool IsOffsetActiveAt(int32_t tracker, int frame) const;
  void SetOffsetActiveKey(int32_t tracker, int frame, int on);  // lock rule
  bool DeleteOffsetActiveKeys(int32_t tracker, int frame, int flags);
  int32_t FindOffsetActiveKey(int32_t tracker, int frame) const;
  bool HasOffsetActiveKeys(int32_t tracker) const;

  bool IsHandAnimatedAt(int32_t tracker, int frame) const;
  void SetHandAnimatedKey(int32_t tracker, int frame, int on);  // lock rule
  bool DeleteHandKeys(int32_t tracker, int frame, int flags);

  // ---- Position keys and per-frame records (trk_keys_hist.cc)

  int32_t KeyCount(int32_t tracker) const;
  // The stored key (without offset); the default {-1, 0, 0} outside the list.
  TrackerKey KeyAt(int32_t tracker, int32_t index) const;
  // Index of the key at the frame, or -1 (binary search).
  int32_t FindKey(int32_t tracker, int frame) const;
  // A key at the frame and the tracker enabled there.
  bool IsKeyed(int32_t tracker, int frame) const;
  Point KeyPos(int32_t tracker, int32_t index, int raw) const;
  // Inserts or replaces the key at the frame (lock rule), then re-derives the hand-animated
  // stretch around it.
  void SetKey(int32_t tracker, int frame, const Point& pos, int raw);
  void DeleteKey(int32_t tracker, int32_t index);  // lock rule
  // Removes the keys in [first, last] and clears the key bit of those frames' records (lock
  // rule).
  void DeleteKeyRange(int32_t tracker, int first, int last);

  int32_t HistCount(int32_t tracker) const;
  // The stored record at the frame, all zero past the end.
  TrackerHist StoredHistAt(int32_t tracker, int frame) const;
  // The status of the frame: a locked tracker's stored flags; an unlocked tracker enabled
  // there: the stored flags with kHistEnabled; disabled there: kHistDisabledValid when the
  // record holds a position, else 0.
  int32_t FrameStatus(int32_t tracker, int frame) const;
  // The record's position and merit and the frame's status; the offset is added when not raw,
  // the record holds a position and the offset is active. pos and merit may be null.
  int32_t HistAt(int32_t tracker, int frame, Point* pos, double* merit, int raw) const;
  Point PosAt(int32_t tracker, int frame, int raw) const;
  // Stores {flags, pos, merit} at the frame (lock rule); the offset is subtracted when not
  // raw, the flags hold kHistValid and the offset is active.
  void SetHistAt(int32_t tracker, int frame, int32_t flags, const Point& pos, double merit,
                 int raw);
  void ClearTrack(int32_t tracker);  // lock rule
  // Drops the positions of frames after < f < before (clears kHistValid and kHistEnabled).
  void InvalidateRecords(int32_t tracker, int after, int before);

  // ---- Animated channels (trk_channels.cc)

  Point OffsetAt(int32_t tracker, int frame) const;
  void PutOffsetKey(int32_t tracker, int frame, const Point& offset);  // lock rule
  bool DeleteOffsetKeys(int32_t tracker, int frame, int flags);
  int32_t FindOffsetKey(int32_t tracker, int frame) const;

  // Pattern half-width w and half-height h; size sqrt(|w h| / A) and aspect A w / h, with A
  // the shot's aspect.
  Point SizeRawAt(int32_t tracker, int frame) const;
  double SizeAt(int32_t tracker, int frame) const;
  double AspectAt(int32_t tracker, int frame) const;
  void SetSizeAt(int32_t tracker, int frame, double size);      // lock rule; keeps the aspect
  void SetAspectAt(int32_t tracker, int frame, double aspect);  // lock rule; keeps the size
  void SetSizeAspectAt(int32_t tracker, int frame, double size, double aspect);  // lock rule
  void PutSizeKey(int32_t tracker, int frame, const Point& wh);  // lock rule
  bool DeleteSizeKeys(int32_t tracker, int frame, int flags);
  int32_t FindSizeKey(int32_t tracker, int frame) const;

  Point SearchAt(int32_t tracker, int frame) const;
  void PutSearchKey(int32_t tracker, int frame, const Point& margin);  // lock rule
  bool DeleteSearchKeys(int32_t tracker, int frame, int flags);
  int32_t FindSearchKey(int32_t tracker, int frame) const;
  // The search channel's default element (its value while it has no keys).
  Point SearchDefault(int32_t tracker) const;
  void SetSearchDefault(int32_t tracker, const Point& margin);

  double WeightAt(int32_t tracker, int frame) const;
  void SetWeightKey(int32_t tracker, int frame, double weight);
  int32_t FindWeightKey(int32_t tracker, int frame) const;
  // Deletes by flags; the channel never becomes empty (one key of the default value at 0).
  bool DeleteWeightKeys(int32_t tracker, int frame, int flags);

  // Auxiliary channels n = 0, 1 (the crosshair arms).
  Point AuxKeyAt(int n, int32_t tracker, int frame) const;
  void SetAuxKey(int n, int32_t tracker, int frame, const Point& value);
  bool HasAuxKeyAt(int n, int32_t tracker, int frame) const;
  bool HasAuxKeys(int n, int32_t tracker) const;

  // Illumination (r, g, b), each raised to 0 when negative.
  Vector IllumAt(int32_t tracker, int frame) const;
  void SetIllumKey(int32_t tracker, int frame, const Vector& rgb);
  bool HasIllumination(int32_t tracker) const;

  // Keys the offset channel at the frame before `frame` (in the tracking direction) with its
  // value there, when the offset is active at both frames, so that an offset edit at `frame`
  // leaves the prior frame as it is.
  void KeyPriorOffset(int32_t tracker, int frame);

  // ---- Compound operations (trk_compound.cc)

  // Locks (keeping positions only where the tracker was enabled) or unlocks; either way the
  // blip link goes and an all-zero search default becomes (0.015, 0.02).
  void SetDone(int32_t tracker, int32_t locked);
  // Reverses the tracking direction: tracked positions that anchor runs become keys and the
  // on/off tracks are converted (lock rule).
  void SetBackward(int32_t tracker, int32_t backward);
  // Moves the offset into keys at every frame where it is active, then drops the offset.
  void BakeOutOffset(int32_t tracker);

  // ---- The tracking step (track_frame_hook.cc)

  // Tracks one tracker at one frame and returns the flags written. The full step is
  // installed by the tracking code; without it the step records the outcomes that need no
  // image (locked, hand-animated, disabled, keyed) and leaves other frames as they are.
  int TrackFrame(int32_t tracker, int frame, int* keys_made = nullptr,
                 TrackFrameContext* context = nullptr, int slot_group = 0);
  using TrackFrameFn = int (*)(TrkAxs& trackers, int32_t tracker, int frame, int* keys_made,
                               TrackFrameContext* context, int slot_group);
  static void SetTrackFrameHook(TrackFrameFn hook);
  // The zero-weighted solve of one tracker; installed by the solving code, else nothing.
  void RunZWT(int32_t tracker);
  using RunZwtFn = void (*)(TrkAxs& trackers, int32_t tracker);
  static void SetRunZwtHook(RunZwtFn hook);
  // Recomputes the zero-weighted trackers of an object after its path or field of view
  // changed; installed by the solving code, else nothing.
  void RecalcObjectZWTs(int32_t object);
  using ZwtRecalcFn = void (*)(SceneStore& scene, int32_t object);
  static void SetZwtRecalcHook(ZwtRecalcFn hook);

  // ---- Hand interpolation (hand_interpolate.cc)

  // Re-derives the records of hand-animated stretches from the keys inside them and the
  // tracked positions around them. Mode -1: every stretch; 0: the stretch holding the frame
  // (or those touching it); 1: the frame alone. Returns 0.
  int HandInterpolate(int32_t tracker, int frame, int mode);

  // ---- Selection and the objects' tracker lists (trk_selection.cc)

  int32_t IsSelected(int32_t tracker) const;
  // Stores TRACKER_ISSEL, clears the main selection and records the change for undo.
  void SetSelected(int32_t tracker, int32_t flag);
  // Deselects the active object's trackers and empties the mesh and main selections.
  void ClearSelection();
  // Flips the selection of every tracker of the active object.
  void InvertSelection();
  // Marks the selection changed and stale, for undo as well (after a scene is loaded).
  void ReloadSelection();
  // Marks the cached selection stale and records a ReloadSelectionUndo.
  void MarkSelectionStale();
  bool SelectionStale() const { return stale_; }
  // Marks the cached selection stale without recording anything (undo and redo use it).
  void InvalidateSelection() { stale_ = true; }
  // Rebuilds the list from the active object's OBJ_TRACKERS and the trackers' TRACKER_ISSEL.
  void RefreshSelected();
  // The cached list, rebuilt first when stale.
  int32_t SelectedCount();
  int32_t SelectedAt(int32_t i);
  int32_t Selected(int32_t i) { return SelectedAt(i); }
  int32_t ObjectTrackerCount(int32_t object) const;
  int32_t ObjectTrackerAt(int32_t object, int32_t i) const;
  // Lists each tracker under its TRACKER_OBJ again, in tracker order; returns the count.
  int32_t RebuildObjectLists();

  // ---- Links and stereo partners (ops/trk_links.cc)

  // Mode 0: the current selection into the list. Mode 1: carries the selection held in the
  // list over to the active object through the trackers' links.
  void SelectList(Tab<int32_t>* list, int mode);
  // The selection as seen on another object (the active one, or its stereo partner).
  void SelectionOnObject(int32_t object, Tab<int32_t>* out);
  // One mark per tracker: trackers of other objects linked to or from the selection.
  // Returns the number of marks made.
  int32_t MarkCrossTrackers(Tab<uint8_t>* marks);
  // Links each selected tracker to the tracker of the same name (from its second character)
  // on another object; returns the number left unmatched, which become the selection.
  int32_t CrosslinkByName();
  // The tracker of the other eye of a stereo pair, or -1.
  int32_t StereoPartner(int32_t tracker) const;

  // ---- 3-D positions and colour (trk_positions.cc) and their views (ops/trk_info.cc)

  // TRACKER_GOTFAR once solved, else TRACKER_WANTFAR.
  int32_t IsFar(int32_t tracker) const;
  // The seed, with the solved coordinate on each unlocked axis of a solved tracker that is
  // neither a seed tracker nor locked on all three axes.
  Vector LockTarget(int32_t tracker) const;
  Vector SeedPos(int32_t tracker) const { return LockTarget(tracker); }
  // The seed's world position at a frame; always true.
  bool SeedPosAt(int32_t tracker, int frame, Vector* out) const;
  // Stores the seed so that SeedPosAt (without locks) gives the world position.
  void SetSeedPosAt(int32_t tracker, int frame, const Vector& world);
  // The solved point's world position at a frame; false when unsolved (out untouched).
  bool SolvedPosAt(int32_t tracker, int frame, Vector* out) const;
  // The same, (0, 0, 0) when unsolved.
  Vector SolvedPosAt(int32_t tracker, int frame) const;
  // The solved point projected into the image of the tracker's object at the frame.
  bool ProjectSolvedAt(int32_t tracker, int frame, Point* out) const;
  // The display colour 0x00BBGGRR: the tracker's own, else its state's preference colour.
  int32_t DisplayColor(int32_t tracker) const;
  // The tooltip description of the tracker at a frame.
  void InfoText(int32_t tracker, int frame, StringBuf* out) const;

  // ---- Cloning, seeds and individual paths (ops/trk_clone.cc, ops/trk_seeds.cc,
  //      ops/trk_indpath.cc)

  // Copies the tracker under a new id and a free name built from its name and the suffix;
  // with add_to_object, lists it under its object and synchronises the cache.
  int32_t CloneTracker(int32_t tracker, const char* suffix, int add_to_object);
  // Seeds each selected tracker at the nearest shown mesh along its camera ray.
  void DropOntoMesh(int32_t object, int frame);
  // Moves the seeds of the selected trackers along their camera rays.
  void AdjustSeeds(int frame, double factor, int reproject);
  // The individual path's entry at the frame: its state (0 past the end) and position.
  int32_t IndividualPosAt(int32_t tracker, int frame, Vector* out) const;
  void SetIndividualPosAt(int32_t tracker, int frame, const Vector& pos, int32_t state);
  void ClearIndividualPath(int32_t tracker);
  // Fills the individual path's gaps through the phase graph's pass-through phase.
  void FilterIndividualPath(int32_t tracker);

  // ---- Prediction (ops/trk_predict.cc)

  // The predicted position at a frame; false when it is not to be trusted (the position is
  // still filled when there is one).
  bool PredictPos(int32_t tracker, int frame, Point* out);
  bool PredictFromOthers(int32_t tracker, int frame, Point* out);
  bool PredictSteady(int32_t tracker, int frame, Point* out) const;
  // The frame a prediction falls back on, or -1.
  int32_t LastValidFrame(int32_t tracker, int frame) const;
  // The frame whose pattern the tracking step matches, or -1.
  int32_t ReferenceKey(int32_t tracker, int frame, int other) const;
  // Records of every tracker at frame - 1, frame and frame + 1, taken before a parallel pass
  // at the frame; while they are held, "use others" predictions at that frame read them
  // instead of the live records, so a parallel pass predicts exactly as a serial one.
  void FreezeRecordsAround(int frame);
  void ThawRecords();
  const FrozenRecords& frozen() const { return frozen_; }

  // ---- Combining, merging, splitting (ops/trk_combine.cc, ops/trk_merge.cc,
  //      ops/trk_split.cc)

  // Combines the selected trackers of the active object into one new, locked, selected
  // tracker; 1, or a negative code (kCombine*) with the message for it.
  int CombineTrackers();
  // Merges the source's data into the target (which ends locked); the source is unchanged.
  void MergeTracker(int32_t source, int32_t target);
  int32_t SplitTracker(int32_t tracker, int frame);
  int Deglitch(int32_t tracker, int frame);
  int DeglitchByVelocity(int32_t tracker, int frame, int component);
  int VelocityAt(int32_t tracker, int frame, int component, double* velocity) const;

  // ---- Ordering and sampling (ops/trk_sort.cc, ops/trk_sample.cc)

  // One colour per frame (indexed by frame number, up to last + 1) by how many valid
  // trackers the active object has there: colors[0] outside the range, [1] below the lower
  // bound, [2] below the minimum, [3] below the safe count, [4] safe.
  void TrackerCountColors(int first, int last, const int32_t colors[5], Tab<int32_t>* out);
  // The average image colour under the tracker at the frame (at its solved or seed point's
  // projection with is3d); 1 with the colour, 0 when there is nothing to measure.
  int AvgImageColor(int32_t tracker, int frame, int is3d, Vector* rgb);

  // ---- Planar trackers (planar/), as far as these operations need them

  void InitPlanarAttrs(int32_t tracker);
  bool HasCornerKeyAt(int32_t tracker, int frame) const;
  // The average image colour over a planar tracker's region; 0 with a zero colour when the
  // region's image is not available.
  int PlanarAvgColor(int32_t tracker, int frame, Vector* rgb);

 private:
  friend class ReloadSelectionUndo;

  // The lock rule: true (after the locked-item warning) when the tracker is locked.
  bool Refuses(int32_t tracker) const;

  // Reads a preference of the document's preference store, the fallback when it is absent
  // or of another type.
  int32_t PrefIntOr(int32_t number, int32_t fallback) const;
  double PrefDoubleOr(int32_t number, double fallback) const;
  // The shared part of the on/off track writes: lock rule, then the key.
  void SetOnOffKey(int32_t tracker, int attribute, int frame, int on);
  // The object's transform at a frame (identity without a source or a value).
  Transform ObjectXform(int32_t object, int frame) const;
  Vector PathPosition(int32_t object, int frame) const;

  SceneStore* scene_;
  const int32_t* active_object_;
  const int32_t* taffy_flags_;
  const SceneStore* prefs_ = nullptr;
  SceneDocument* doc_ = nullptr;
  ObjectXformFn object_xform_;
  PathPositionFn path_position_;
  mutable std::recursive_mutex write_lock_;
  mutable std::mutex cache_lock_;
  Tab<TrkCacheEntry*> cache_;  // owned; one entry per tracker
  Tab<int32_t> selected_;      // selected trackers of the active object
  bool stale_ = true;
  FrozenRecords frozen_;
};

// Results of TrkAxs::CombineTrackers and the messages its command shows for them.
inline constexpr int kCombineDone = 1;
inline constexpr int kCombineTooFew = -1;
inline constexpr int kCombineMixedKinds = -2;
inline constexpr int kCombineConflictingLocks = -3;
inline constexpr int kCombineConflictingDistances = -4;
inline constexpr int kCombineConflictingLinks = -5;
inline constexpr int kCombineUnknownUserAttribute = -6;
const char* CombineResultMessage(int result);

// Undo record that only marks the tracker selection cache stale, in both directions.
class ReloadSelectionUndo : public IUndo {
 public:
  explicit ReloadSelectionUndo(TrkAxs* trackers) : trackers_(trackers) {}
  void Undo() override;
  void Redo() override;
  void Name(StringBuf* out) const override { out->AssignText("ReloadSelectionUndo"); }
  int64_t MemSize() const override { return 16; }

 private:
  TrkAxs* trackers_;
};

// Holds the records of every tracker around a frame for the length of a parallel pass.
class FrozenRecordsScope {
 public:
  FrozenRecordsScope(TrkAxs& trackers, int frame) : trackers_(trackers) {
    trackers_.FreezeRecordsAround(frame);
  }
  ~FrozenRecordsScope() { trackers_.ThawRecords(); }
  FrozenRecordsScope(const FrozenRecordsScope&) = delete;
  FrozenRecordsScope& operator=(const FrozenRecordsScope&) = delete;

 private:
  TrkAxs& trackers_;
};

}  // namespace molt
