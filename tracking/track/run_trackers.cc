/*
 * Splits the trackers of a run into three groups and tracks them in a fixed order. Ordinary
 * trackers run first, on the pool through RunTrackerTask when there are workers and at least two
 * of them. Deferred trackers (neural ones, or match trackers of a shot with the light-invariant
 * attribute) follow one after another, then planar trackers by descending own id. A
 * FrozenRecordsScope is held across all three groups. RunTrackerTask gives each worker its own
 * copy of the frame context and its own key counter, which KeysMade adds up after ParallelFor
 * returns; RecalcObjectZWTs reuses the task with frame -1 to recompute zero-weighted trackers.
 */
#include "tracking/track/run_trackers.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "scene/document/scene_document.h"
#include "scene/object_attr_numbers.h"
#include "scene/scene_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"
#include "tracking/track/track_images.h"
#include "tracking/tracker_attrs.h"
#include "tracking/trk_axs.h"

namespace molt {
namespace {

// More deferred trackers than this are tracked in the parallel part after all.
constexpr int32_t kMaxDeferred = 10;

// A tracker joins only if its index is valid and it is not locked; its backward flag must equal
// the direction unless that is kRunEither; and when only_selected is set it must be selected.
bool TakesPart(TrkAxs& trk, int32_t t, int direction, bool only_selected) {
  if (t < 0 || t >= trk.TrackerCount() || trk.IsLocked(t)) return false;
  if (direction != kRunEither && trk.IsBackward(t) != direction) return false;
  return !only_selected || trk.IsSelected(t);
}

// The trackers of a run without a list: the active object's, then its stereo partner's.
void CollectTrackers(SceneDocument& doc, int direction, int32_t* partner_shot, Tab<int32_t>* out) {
  TrkAxs& trk = doc.trackers();
  const int32_t active = doc.active_object();
  // Read with default 0, so a scene without the value runs all trackers, not only the selected
  // ones.
  const bool only_selected = SafeStoreInt(doc, 0, SCENE, SCENE_ONLYSEL) != 0;
  const int32_t n = trk.ObjectTrackerCount(active);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t t = trk.ObjectTrackerAt(active, i);
    if (TakesPart(trk, t, direction, only_selected)) out->Append(t);
  }
  const int32_t partner = doc.objects().StereoPartner(active);
  if (partner < 0) return;
  // A partner without a shot (negative) ends the collection, and partner_shot stays as the caller
  // set it.
  const int32_t shot = SafeStoreInt(doc, -1, OBJECT, partner, OBJ_SHOT);
  if (shot < 0) return;
  *partner_shot = shot;
  int32_t w = 0, h = 0, pw = 0, ph = 0;
  TrackFrameSize(doc, doc.active_shot(), &w, &h);
  TrackFrameSize(doc, shot, &pw, &ph);
  // Partner frames of another size add no trackers.
  if (w != pw || h != ph) return;
  Tab<int32_t> partners;
  if (only_selected) {
    // The selection already limits the partner's trackers, so TakesPart below is called with
    // only_selected false.
    trk.SelectionOnObject(partner, &partners);
  } else {
    const int32_t m = trk.ObjectTrackerCount(partner);
    for (int32_t i = 0; i < m; ++i) partners.Append(trk.ObjectTrackerAt(partner, i));
  }
  for (int32_t t : partners)
    if (TakesPart(trk, t, direction, false)) out->Append(t);
}

// Neural trackers are always deferred; match trackers only when their shot's light-invariant
// attribute is nonzero (default 0).
bool Deferred(SceneDocument& doc, int32_t t) {
  const int32_t type = doc.trackers().Type(t);
  if (type == TRK_TYPE_NEURAL) return true;
  const int32_t shot = doc.trackers().ShotOf(t);
  return type == TRK_TYPE_MATCH && SafeStoreInt(doc, 0, SHOT, shot, kShotLightInvariantAttr) != 0;
}

}  // namespace

// Without a partner (negative shot) partner_bounds gets kNoBounds.
void MakeRunContext(SceneDocument& doc, int32_t partner_shot, int frame, TrackFrameContext* ctx) {
  const int32_t shot = doc.active_shot();
  TrackFrameSize(doc, shot, &ctx->width, &ctx->height);
  TrackImageBounds(doc, shot, frame, ctx->bounds);
  ctx->partner_shot = partner_shot;
  if (partner_shot >= 0) {
    TrackImageBounds(doc, partner_shot, frame, ctx->partner_bounds);
  } else {
    std::copy(kNoBounds, kNoBounds + 4, ctx->partner_bounds);
  }
}

RunTrackerTask::RunTrackerTask(SceneDocument& doc, int32_t partner_shot, int frame,
                               const Tab<int32_t>& list)
    : doc_(doc), frame_(frame), list_(list) {
  // At least one slot even when the pool reports no workers, so worker 0 can always index keys_
  // and contexts_.
  const int32_t workers = std::max(1, PoolWorkerCount());
  keys_.SetCount(workers);
  for (int32_t& k : keys_) k = 0;
  // Frame -1 is zero-weighted mode: no contexts are made, and Run never reads contexts_ then.
  if (frame < 0) return;
  TrackFrameContext model;
  MakeRunContext(doc, partner_shot, frame, &model);
  // Each worker gets a separate copy of the model context; owned_ keeps them alive while contexts_
  // holds the raw pointers Run passes to TrackFrame.
  for (int32_t i = 0; i < workers; ++i) {
    auto ctx = std::make_unique<TrackFrameContext>();
    ctx->width = model.width;
    ctx->height = model.height;
    std::copy(model.bounds, model.bounds + 4, ctx->bounds);
    ctx->partner_shot = model.partner_shot;
    std::copy(model.partner_bounds, model.partner_bounds + 4, ctx->partner_bounds);
    contexts_.Append(ctx.get());
    owned_.push_back(std::move(ctx));
  }
}

void RunTrackerTask::Run(int32_t start, int32_t count, int32_t worker) {
  TrkAxs& trk = doc_.trackers();
  // Keys are counted locally and added once, to this worker's own slot.
  int keys = 0;
  for (int32_t i = start; i < start + count; ++i) {
    if (frame_ < 0) {
      trk.RunZWT(list_[i]);
    } else {
      trk.TrackFrame(list_[i], frame_, &keys, contexts_[worker], 0);
    }
  }
  keys_[worker] += keys;
}

int RunTrackerTask::KeysMade() const {
  int sum = 0;
  for (int32_t k : keys_) sum += k;
  return sum;
}

int RunTrackers(SceneDocument& doc, int direction, int frame, const Tab<int32_t>* list) {
  // Any negative frame means the document's current frame.
  if (frame < 0) frame = doc.current_frame();
  const int play_direction = doc.display().play_rate < 0 ? kRunBackward : kRunForward;
  // A directional run needs tracking mode and playback going that way; e.g. play_rate -1 with
  // kRunForward returns 0 with nothing tracked.
  if (direction != kRunEither && !(doc.display().tracking_mode && direction == play_direction))
    return 0;
  TrkAxs& trk = doc.trackers();
  int32_t partner_shot = -1;
  Tab<int32_t> all;
  if (list) {
    all.Assign(*list);
  } else {
    // Scripts and remote control run trackers without any camera view open: the trackers are
    // collected whatever the views show.
    CollectTrackers(doc, direction, &partner_shot, &all);
  }
  Tab<int32_t> main, deferred;
  std::vector<std::pair<int64_t, int32_t>> planar;
  for (int32_t t : all) {
    // An explicit list may hold indices out of range; they are skipped.
    if (t < 0 || t >= trk.TrackerCount()) continue;
    if (trk.Type(t) == TRK_TYPE_PLANAR) {
      // Planar trackers carry their own id (default 0) as the sort key.
      planar.emplace_back(SafeStoreId(doc, 0, TRACKER, t, TRACKER_OWNID), t);
    } else if (Deferred(doc, t)) {
      deferred.Append(t);
    } else {
      main.Append(t);
    }
  }
  // E.g. 11 deferred trackers all move to the main group, which may run them in parallel.
  if (deferred.Count() > kMaxDeferred) {
    for (int32_t t : deferred) main.Append(t);
    deferred.Clear();
  }
  // Predictions read the other trackers' records as they stand now, so the order in which
  // the trackers are tracked (and the number of workers) does not change the result.
  FrozenRecordsScope frozen(trk, frame);
  int keys = 0;
  // Without pool workers, or with fewer than two main trackers, one context serves every tracker
  // on this thread.
  if (PoolWorkerCount() == 0 || main.Count() < 2) {
    TrackFrameContext ctx;
    MakeRunContext(doc, partner_shot, frame, &ctx);
    for (int32_t t : main) trk.TrackFrame(t, frame, &keys, &ctx, 0);
  } else {
    RunTrackerTask task(doc, partner_shot, frame, main);
    // Grain 1: each work item is one tracker.
    ParallelFor(task, 0, main.Count(), 1);
    keys += task.KeysMade();
  }
  // Deferred trackers run one at a time with no frame context.
  for (int32_t t : deferred) trk.TrackFrame(t, frame, &keys, nullptr, 0);
  // Highest own id first; stable_sort keeps list order among equal ids.
  std::stable_sort(planar.begin(), planar.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& p : planar) trk.TrackFrame(p.second, frame, &keys, nullptr, 0);
  return keys;
}

// Recomputes the object's zero-weighted trackers; when the object is its own parent, also those of
// each other object whose parent is not itself and whose camera is this object.
void RecalcObjectZWTs(SceneDocument& doc, int32_t object) {
  TrkAxs& trk = doc.trackers();
  auto one_object = [&](int32_t o) {
    Tab<int32_t> zwts;
    const int32_t n = trk.ObjectTrackerCount(o);
    for (int32_t i = 0; i < n; ++i) {
      const int32_t t = trk.ObjectTrackerAt(o, i);
      if (t >= 0 && t < trk.TrackerCount() && trk.IsZWT(t)) zwts.Append(t);
    }
    // The pool is used only with workers and more than one such tracker; frame -1 makes
    // RunTrackerTask call RunZWT.
    if (PoolWorkerCount() > 0 && zwts.Count() > 1) {
      RunTrackerTask task(doc, -1, -1, zwts);
      ParallelFor(task, 0, zwts.Count(), 1);
    } else {
      for (int32_t t : zwts) trk.RunZWT(t);
    }
  };
  one_object(object);
  if (doc.objects().Parent(object) != object) return;
  const int32_t count = doc.objects().Count();
  for (int32_t o = 0; o < count; ++o)
    if (o != object && doc.objects().Parent(o) != o && doc.objects().CameraOf(o) == object)
      one_object(o);
}

}  // namespace molt
