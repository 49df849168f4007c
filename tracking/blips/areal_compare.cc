// Areal maps from tracker motion or block matching.
#include "tracking/blips/areal_compare.h"

#include <cmath>

#include "foundation/check.h"
#include "imaging/shot_queries.h"
#include "scene/document/scene_document.h"
#include "scene/item_attr_numbers.h"
#include "scene/object_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"
#include "tracking/config_store.h"
#include "tracking/tracker_attrs.h"
#include "tracking/tracker_records.h"

namespace molt {
namespace {

struct Pairs {
  std::vector<double> ax, ay, bx, by;
  size_t size() const { return ax.size(); }
  void Add(const TrackerHist& a, const TrackerHist& b, double w) {
    ax.push_back(a.u * w);
    ay.push_back(a.v);
    bx.push_back(b.u * w);
    by.push_back(b.v);
  }
};

bool Tracked(const TrackerHist& h) { return (h.flags & kHistValid) != 0; }

// Same shot: the shown trackers tracked on both frames.
void MotionPairs(SceneDocument& doc, int shot, int frame_a, int frame_b, double w, Pairs* p) {
  // Only shown trackers of objects on this shot take part, in object order and then list order.
  std::vector<int32_t> trackers;
  ShownTrackersOfShot(doc, shot, &trackers);
  for (int32_t t : trackers) {
    const TrackerHist a = doc.trackers().StoredHistAt(t, frame_a);
    const TrackerHist b = doc.trackers().StoredHistAt(t, frame_b);
    if (Tracked(a) && Tracked(b)) p->Add(a, b, w);
  }
}

// Two shots: trackers on one shot linked to a tracker on the other, both tracked at the frame.
void StereoPairs(SceneDocument& doc, int shot_a, int shot_b, int frame, double w, Pairs* p) {
  // Goes through every tracker and keeps only those linked across the two shots; trackers on the
  // same shot, or on a third shot, are skipped.
  TrkAxs& trk = doc.trackers();
  const int32_t n = trk.TrackerCount();
  for (int32_t t = 0; t < n; ++t) {
    // A missing TRACKER_LINK reads as -1, and a link outside the tracker table is ignored.
    const int32_t link = SafeStoreInt(doc, -1, TRACKER, t, TRACKER_LINK);
    if (link < 0 || link >= n) continue;
    const int32_t st = trk.ShotOf(t), sl = trk.ShotOf(link);
    int32_t on_a, on_b;
    // The link may run either way, so each pair is put in order with its first member on shot_a
    // whichever end holds the link.
    if (st == shot_a && sl == shot_b) {
      on_a = t;
      on_b = link;
    } else if (st == shot_b && sl == shot_a) {
      on_a = link;
      on_b = t;
    } else {
      continue;
    }
    // Both ends are read at the same frame, the frame_b the caller passes.
    const TrackerHist a = trk.StoredHistAt(on_a, frame), b = trk.StoredHistAt(on_b, frame);
    if (Tracked(a) && Tracked(b)) p->Add(a, b, w);
  }
}

// Returns the camera's "mest" value from its OBJ_COCO tuning set. Without a camera it returns 0
// and leaves *set as the caller set it.
int32_t Mode(SceneDocument& doc, int shot, int32_t* set) {
  const int32_t camera = CameraOfShot(doc, shot);
  if (camera < 0) return 0;
  *set = SafeStoreInt(doc, 0, OBJECT, camera, OBJ_COCO);
  return TuningStore().GetInt(*set, FourCC("mest"));
}

void Store(SceneDocument& doc, int shot, int frame, const ArealMap& map) {
  // Makes the SHOT_AREALMAP list on first use, with the empty map as its default element, so
  // frames never written read back as empty maps.
  if (doc.GetSafeType(SHOT, shot, SHOT_AREALMAP) != DT_LIS) {
    const ArealMap empty = EmptyArealMap();
    doc.NewList(kArealMapDatumType, &empty, kArealMapLen, SHOT, shot, SHOT_AREALMAP);
  }
  doc.Set(kArealMapDatumType, &map, kArealMapLen, SHOT, shot, SHOT_AREALMAP, frame);
}

// The empty result: into `out`, or stored at frame_b when that is a frame.
bool Empty(SceneDocument& doc, int shot_b, int frame_b, ArealMap* out) {
  // Always returns false, so callers can return its result directly. With no `out` and a negative
  // frame_b, nothing is written anywhere.
  const ArealMap empty = EmptyArealMap();
  if (out)
    *out = empty;
  else if (frame_b >= 0)
    Store(doc, shot_b, frame_b, empty);
  return false;
}

}  // namespace

int32_t ShownTrackersOfShot(SceneDocument& doc, int shot, std::vector<int32_t>* out) {
  // Clears `out` first, so the returned count is just this shot's trackers.
  out->clear();
  for (int32_t o = 0; o < RowCount(doc, OBJECT); ++o) {
    if (SafeStoreInt(doc, -1, OBJECT, o, OBJ_SHOT) != shot) continue;
    // Objects without a tracker list are passed over instead of being read as empty.
    if (doc.GetSafeType(OBJECT, o, OBJ_TRACKERS) != DT_LIS) continue;
    const int32_t n = doc.GetSafeCount(OBJECT, o, OBJ_TRACKERS);
    for (int32_t i = 0; i < n; ++i) {
      const int32_t t = GetStoreInt(doc, OBJECT, o, OBJ_TRACKERS, i);
      if (SafeStoreInt(doc, 0, TRACKER, t, TRACKER_SHOWN)) out->push_back(t);
    }
  }
  return static_cast<int32_t>(out->size());
}

bool ArealCompare(SceneDocument& doc, int shot_b, int frame_b, int shot_a, int frame_a,
                  ArealMap* out, ArealState* state) {
  int32_t set = 0;
  const int32_t mode = Mode(doc, shot_a, &set);
  // An unsupported method only resets `out`. Even when there is no `out`, nothing is stored, so an
  // earlier map at that frame stays.
  if (mode != 2 && mode != 3) {
    if (out) *out = EmptyArealMap();
    return false;
  }
  const bool same = shot_a == shot_b;
  ArealMap map = EmptyArealMap();
  // rx and ry stay 0 in mode 2, where only the window matcher of mode 3 would read them.
  double ex, ey, rx = 0, ry = 0;
  if (mode == 2) {
    // 10 x 5 is 50 cells, well within AREAL_MAX.
    map.xg = 10;
    map.yg = 5;
  } else {
    map.xg = TuningStore().GetInt(set, FourCC("xgrd"));
    map.yg = TuningStore().GetInt(set, FourCC("ygrd"));
    // A grid the record cannot hold is refused before anything is written.
    if (!MOLT_CHECK(map.xg > 0 && map.yg > 0 && int64_t{map.xg} * map.yg <= AREAL_MAX &&
                    "areal_xg*areal_yg <= AREAL_MAX")) {
      if (out) *out = EmptyArealMap();
      return false;
    }
    rx = TuningStore().GetDouble(set, FourCC("refx"));
    ry = TuningStore().GetDouble(set, FourCC("refy"));
  }
  // A negative frame stores or returns the plain empty map (frame -1, 10 x 5), not the grid set up
  // above.
  if (frame_a < 0 || frame_b < 0) return Empty(doc, shot_b, frame_b, out);

  ArealState own;
  // Without a caller state, the images and pyramids live only for this call.
  ArealState& st = state ? *state : own;
  ShotRuntimeTable& runtimes = doc.shot_runtimes();
  ShotRuntime* ra = runtimes.Find(shot_a);
  ShotRuntime* rb = runtimes.Find(shot_b);
  if (!ra || !rb) return Empty(doc, shot_b, frame_b, out);
  // The previous images are moved in, so the work image can reuse their buffers.
  st.a = ra->RGB8WorkImage(frame_a, nullptr, std::move(st.a));
  st.b = rb->RGB8WorkImage(frame_b, nullptr, std::move(st.b));
  // w is the mean of the two shots' SHOT_ASPECT values, each 1.0 when unset. It scales u so that
  // distances in the nearest-pair search below use one unit on both axes.
  const double w = 0.5 * (SafeStoreDouble(doc, 1.0, SHOT, shot_a, SHOT_ASPECT) +
                          SafeStoreDouble(doc, 1.0, SHOT, shot_b, SHOT_ASPECT));
  // Across two shots, the search margins come from the fixed tuning set of the method instead of
  // the camera's set.
  const int32_t fixed = mode == 2 ? FourCC("ster") : FourCC("rdst");
  if (same) {
    ex = TuningStore().GetDouble(set, FourCC("schx"));
    ey = mode == 2 ? ex * w : TuningStore().GetDouble(set, FourCC("schy"));
  } else {
    ex = TuningStore().GetDouble(fixed, FourCC("schx"));
    ey = TuningStore().GetDouble(fixed, FourCC("schy"));
  }
  map.frame = frame_a;
  // ex and ey are the margins left out of the -1..+1 span. For example, ex = 0.2 with xg = 10
  // gives dx = 0.18 and x0 = 0.1 - 1 + 0.09 = -0.81; the last centre is then 0.81, so the cells
  // cover -0.9..0.9.
  map.dx = static_cast<float>((2 - ex) / map.xg);
  map.dy = static_cast<float>((2 - ey) / map.yg);
  map.x0 = static_cast<float>(ex / 2 - 1 + map.dx / 2.0);
  map.y0 = static_cast<float>(ey / 2 - 1 + map.dy / 2.0);
  // A margin of 2 gives a zero spacing, and that case gets an inverse of 0 instead of a division
  // by zero.
  map.inv_dx = map.dx != 0 ? 1 / map.dx : 0;
  map.inv_dy = map.dy != 0 ? 1 / map.dy : 0;

  Pairs pairs;
  if (same)
    MotionPairs(doc, shot_a, frame_a, frame_b, w, &pairs);
  else
    StereoPairs(doc, shot_a, shot_b, frame_b, w, &pairs);

  int32_t counted = 0;
  for (int32_t r = 0; r < map.yg; ++r)
    for (int32_t c = 0; c < map.xg; ++c) {
      const double cx = map.x0 + c * double(map.dx), cy = map.y0 + r * double(map.dy);
      float* cell = map.disp[r * map.xg + c];
      double d[2] = {0, 0};
      bool got = false;
      // When any pair exists, every cell takes its displacement from a tracker pair. The block
      // matcher runs only when there are no pairs at all.
      if (pairs.size() > 0) {
        size_t best = 0;
        double best_d2 = INFINITY;
        for (size_t i = 0; i < pairs.size(); ++i) {
          // cx is scaled by w to match ax, which Pairs::Add stored already scaled.
          const double dx = pairs.ax[i] - cx * w, dy = pairs.ay[i] - cy;
          const double d2 = dx * dx + dy * dy;
          // The comparison is strict, so on a tie the earliest pair wins.
          if (d2 < best_d2) {
            best_d2 = d2;
            best = i;
          }
        }
        // Dividing by w turns the x displacement back into normalised u.
        d[0] = (pairs.bx[best] - pairs.ax[best]) / w;
        d[1] = pairs.by[best] - pairs.ay[best];
        got = true;
      } else if (mode == 2) {
        got = PyramidBlockMatch(*st.a, *st.b, w, ex, ey, cx, cy, d, &st.pyramids);
      } else {
        got = WindowBlockMatch(*st.a, *st.b, rx, ry, ex, ey, cx, cy, d, &st.pyramids);
      }
      // d starts at zero, so a cell whose match was not counted still holds a value, and it is
      // stored too.
      cell[0] = static_cast<float>(d[0]);
      cell[1] = static_cast<float>(d[1]);
      if (got) ++counted;
    }
  if (out)
    *out = map;
  else
    Store(doc, shot_b, frame_b, map);
  // A map that used tracker pairs always counts every cell.
  return counted == map.xg * map.yg;
}

}  // namespace molt
