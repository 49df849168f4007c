// Rebuilding a path or a field of view from its keys. Per channel, the keys are cut into
// segments that end at linear keys; a natural cubic spline runs through each segment's keys,
// so that between two adjacent linear keys the channel is a straight line and a run of smooth
// keys is one smooth curve. Before the first key a channel holds the first key's value, after
// the last key the last one's. Unchanged frames are not written, so they make no undo records.
#include <numbers>
#include <vector>

#include "scene/document/scene_document.h"
#include "scene/object_attr_numbers.h"
#include "scene/objects/obj_axs.h"
#include "scene/objects/obj_internal.h"
#include "solver/natural_spline.h"

namespace molt {
namespace {

struct Knot {
  double frame;
  double value;
  bool linear;  // ends a segment (and starts the next)
};

// Values of the channel at frames 0 .. count-1 from its knots (ascending frames).
std::vector<double> ChannelValues(const std::vector<Knot>& knots, int32_t count) {
  std::vector<double> out(count, 0.0);
  const size_t m = knots.size();
  if (m == 0) return out;
  std::vector<double> x(m), y(m), y2(m);
  for (size_t i = 0; i < m; ++i) {
    x[i] = knots[i].frame;
    y[i] = knots[i].value;
  }
  // Each segment runs from a key to the first later linear key (or the last key).
  size_t begin = 0;
  while (begin + 1 < m) {
    size_t end = begin + 1;
    while (end + 1 < m && !knots[end].linear) ++end;
    const int n = static_cast<int>(end - begin + 1);
    NaturalSplineSetup(&x[begin], &y[begin], n, &y2[begin]);
    const int32_t from = static_cast<int32_t>(x[begin]), to = static_cast<int32_t>(x[end]);
    for (int32_t f = from; f <= to && f < count; ++f)
      if (f >= 0) out[f] = CubicSplineAt(&x[begin], &y[begin], &y2[begin], n, f);
    begin = end;
  }
  const int32_t first = static_cast<int32_t>(x.front()), last = static_cast<int32_t>(x.back());
  for (int32_t f = 0; f < first && f < count; ++f) out[f] = y.front();
  for (int32_t f = last + 1; f < count; ++f) out[f] = y.back();
  if (m == 1 && first >= 0 && first < count) out[first] = y.front();
  return out;
}

bool SameKey(const HexKey& a, const HexKey& b) {
  return a.valid == b.valid && a.keytypes == b.keytypes && a.x == b.x && a.y == b.y &&
         a.z == b.z && a.pan == b.pan && a.tilt == b.tilt && a.roll == b.roll;
}

}  // namespace

void ObjAxs::InterpolatePath(int32_t object, int do_seed, int recalc) {
  SceneStore& s = *doc_;
  const int32_t attribute = do_seed ? OBJ_PATHSEED : OBJ_PATHHIST;
  const int32_t n = ListCount(object, attribute);
  const int32_t span = FrameSpan(object);
  const int32_t count = span > n ? span : n;
  const int32_t mask = LinearKeyMask(doc_->prefs());

  std::vector<int32_t> key_frames;
  std::vector<HexKey> keys;
  for (int32_t f = 0; f < n; ++f) {
    HexKey e;
    s.Get(DT_HEXKEY, &e, sizeof(e), OBJECT, object, attribute, f);
    if (e.valid == kKey) {
      key_frames.push_back(f);
      keys.push_back(e);
    }
  }
  if (keys.empty()) {
    if (!do_seed) return;
    HexKey zero;
    zero.valid = kValue;
    zero.keytypes = mask;
    for (int32_t f = count - 1; f >= 0; --f) {
      HexKey e;
      s.Get(DT_HEXKEY, &e, sizeof(e), OBJECT, object, attribute, f);
      if (f >= n || !SameKey(e, zero)) s.Set(DT_HEXKEY, &zero, sizeof(zero), OBJECT, object, attribute, f);
    }
    return;
  }
  if (n < count) {
    HexKey last;
    last.keytypes = mask;
    s.Set(DT_HEXKEY, &last, sizeof(last), OBJECT, object, attribute, count - 1);
  }
  std::vector<double> values[6];
  for (int c = 0; c < 6; ++c) {
    std::vector<Knot> knots;
    for (size_t k = 0; k < keys.size(); ++k) {
      if (keys[k].keytypes & (0x100 << c)) continue;  // this key does not key channel c
      knots.push_back({static_cast<double>(key_frames[k]), keys[k].Channel(c),
                       (keys[k].keytypes & (1 << c)) != 0});
    }
    values[c] = ChannelValues(knots, count);
  }
  for (int32_t f = 0; f < count; ++f) {
    HexKey e;
    s.Get(DT_HEXKEY, &e, sizeof(e), OBJECT, object, attribute, f);
    HexKey next = e;
    if (next.valid == kNoValue) next.valid = kValue;
    if (next.valid == kKey && (next.keytypes & kUnkeyedChannels) == kUnkeyedChannels) next.valid = kValue;
    for (int c = 0; c < 6; ++c) next.SetChannel(c, values[c][f]);
    if (!SameKey(e, next)) s.Set(DT_HEXKEY, &next, sizeof(next), OBJECT, object, attribute, f);
  }
  if (recalc) doc_->trackers().RecalcObjectZWTs(object);
}

void ObjAxs::InterpolateFov(int32_t object, int seed) {
  SceneStore& s = *doc_;
  const int32_t attribute = seed ? OBJ_FOVSEED : OBJ_FOVHIST;
  const int32_t n = ListCount(object, attribute);
  std::vector<Knot> knots;
  std::vector<bool> is_key(n, false);
  for (int32_t f = 0; f < n; ++f) {
    FovKey e;
    s.Get(DT_FOVKEY, &e, sizeof(e), OBJECT, object, attribute, f);
    if (e.valid == kKey) {
      knots.push_back({static_cast<double>(f), e.fov, e.keytype == 1});
      is_key[f] = true;
    }
  }
  if (knots.empty()) {
    if (!seed) return;
    for (int32_t f = 0; f < n; ++f) {
      FovKey e;
      s.Get(DT_FOVKEY, &e, sizeof(e), OBJECT, object, attribute, f);
      if (e.fov == std::numbers::pi / 4 && e.valid == kValue) continue;
      e.fov = std::numbers::pi / 4;
      e.valid = kValue;
      s.Set(DT_FOVKEY, &e, sizeof(e), OBJECT, object, attribute, f);
    }
    return;
  }
  const int32_t span = FrameSpan(object);
  const int32_t count = span > n ? span : n;
  const std::vector<double> values = ChannelValues(knots, count);
  for (int32_t f = 0; f < count; ++f) {
    if (f < n && is_key[f]) continue;
    FovKey e;
    s.Get(DT_FOVKEY, &e, sizeof(e), OBJECT, object, attribute, f);
    if (f < n && e.valid == kValue && e.fov == values[f]) continue;
    e.valid = kValue;
    e.fov = values[f];
    s.Set(DT_FOVKEY, &e, sizeof(e), OBJECT, object, attribute, f);
  }
  doc_->trackers().RecalcObjectZWTs(object);
}

}  // namespace molt
