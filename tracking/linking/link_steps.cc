/*
 * PredictEarlierBlips must fill scratch's earlier_xy before MatchBlips, which reads the predicted
 * earlier positions from there. MatchBlips fills the link arrays of the same LinkScratch, which
 * MeanDisplacement and WriteLinks then read. Each step takes the frame spans read once by the
 * caller, so they stay valid only while no list is replaced in between.
 */
#include "tracking/linking/link_steps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/shot_queries.h"
#include "scene/datum_types.h"
#include "scene/document/scene_document.h"
#include "scene/object_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"
#include "tracking/blips/areal_map.h"
#include "tracking/blips/blip_axs.h"
#include "tracking/config_store.h"
#include "tracking/linking/coarse_link.h"

namespace molt {
namespace {

// Where a blip that must never be found is put: outside the grid, stored but in no cell.
constexpr float kNowhere = 2.0f;


// Mode 0, which means no motion, when the shot has no camera; otherwise the value from the
// camera's tuning set, or set 0 when the camera has none.
int32_t PredictionMode(const SceneStore& s, int32_t shot) {
  const int32_t camera = CameraOfShot(s, shot);
  if (camera < 0) return 0;
  return TuningStore().GetInt(SafeStoreInt(s, 0, OBJECT, camera, OBJ_COCO), FourCC("mest"));
}

// Moves each position by the displacement of the areal map's cell nearest to it, when the map
// was made from frame e.
void PredictByArealMap(const SceneStore& s, int32_t p, int32_t e, int32_t f, bool stereo,
                       std::vector<float>* xy) {
  ArealMap map;
  const int32_t attr = stereo ? SHOT_CROSSMAP : SHOT_AREALMAP;
  // Any failed check (wrong type or length, unreadable entry f, a map made from another frame, or
  // an empty or oversized grid) leaves the positions unmoved.
  if (s.GetSafeType(SHOT, p, attr) != DT_LIS || s.GetLen(SHOT, p, attr) != kArealMapLen) return;
  if (!s.Get(kArealMapDatumType, &map, kArealMapLen, SHOT, p, attr, f) || map.frame != e) return;
  // The product is taken in 64 bits so huge dimensions cannot overflow before the AREAL_MAX test.
  if (map.xg <= 0 || map.yg <= 0 || int64_t{map.xg} * map.yg > AREAL_MAX) return;
  for (size_t i = 0; i + 1 < xy->size(); i += 2) {
    float& u = (*xy)[i];
    float& v = (*xy)[i + 1];
    // The cell is the rounded grid position clamped to the edge cells. Example: x0 = -1, inv_dx =
    // 4 and u = 0.3 give round(5.2) = column 5, and a point outside the grid uses the border
    // column.
    const long c = std::clamp<long>(std::lround((u - map.x0) * map.inv_dx), 0, map.xg - 1);
    const long r = std::clamp<long>(std::lround((v - map.y0) * map.inv_dy), 0, map.yg - 1);
    const float* d = map.Cell(static_cast<int32_t>(c), static_cast<int32_t>(r));
    u += d[0];
    v += d[1];
  }
}

void PredictByCoarseModels(SceneDocument& doc, int32_t p, int32_t e, int32_t f,
                           const BlipSpan& earlier, std::vector<float>* xy) {
  // Objects of other shots keep a default model. Each computed model is written to entry f of
  // OBJ_MOTEST, which PrepareRange has already made exist.
  const int32_t objects = RowCount(doc, OBJECT);
  std::vector<MotionModel2D> models(objects);
  for (int32_t o = 0; o < objects; ++o) {
    if (SafeStoreInt(doc, -1, OBJECT, o, OBJ_SHOT) != p) continue;
    models[o] = CoarseLinkModel(doc, p, o, e, f);
    doc.Set(DT_COARSECOEF, &models[o], sizeof(MotionModel2D), OBJECT, o, OBJ_MOTEST, f);
  }
  for (int32_t j = 0; j < earlier.count; ++j) {
    const int32_t o = earlier[j].obj;
    // A blip whose object index is out of range keeps its unpredicted position.
    if (o < 0 || o >= objects) continue;
    models[o].Apply(earlier[j].u, earlier[j].v, &(*xy)[2 * j], &(*xy)[2 * j + 1]);
  }
}

// The object a later blip is matched under: across a stereo pair a right-eye object's blips
// meet those of its left-eye partner.
int16_t LaterObject(SceneDocument& doc, bool stereo, int16_t obj) {
  if (!stereo || obj < 0) return obj;
  const int32_t left = doc.objects().StereoLeft(obj);
  // A right-eye object with no left partner keeps its own index.
  return static_cast<int16_t>(left >= 0 ? left : obj);
}

}  // namespace

LinkGeometry LinkGeometry::Of(SceneDocument& doc, int32_t shot) {
  LinkGeometry g;
  // Missing settings give a radius and margin of 0 and an aspect of 1.
  g.radius = SafeStoreDouble(doc, 0.0, SHOT, shot, SHOT_BLIPAR, 5);
  g.margin = SafeStoreDouble(doc, 0.0, SHOT, shot, SHOT_BLIPAR, 7);
  g.width = doc.shot_runtimes().Width(shot);
  g.height = doc.shot_runtimes().Height(shot);
  g.aspect = SafeStoreDouble(doc, 1.0, SHOT, shot, SHOT_ASPECT);
  return g;
}

void PredictEarlierBlips(SceneDocument& doc, int32_t p, int32_t e, int32_t f, int32_t q,
                         const BlipSpan& earlier, std::vector<float>* xy) {
  // The output starts as the unmoved positions, which stand when no mode applies. Mode 1 across
  // two shots predicts nothing, and modes 2 and 3 use the crossing map in that case.
  xy->resize(2 * static_cast<size_t>(earlier.count));
  for (int32_t j = 0; j < earlier.count; ++j) {
    (*xy)[2 * j] = earlier[j].u;
    (*xy)[2 * j + 1] = earlier[j].v;
  }
  const int32_t mode = PredictionMode(doc, p);
  if (mode == 2 || mode == 3)
    PredictByArealMap(doc, p, e, f, p != q, xy);
  else if (mode == 1 && p == q)
    PredictByCoarseModels(doc, p, e, f, earlier, xy);
}

int32_t MatchBlips(SceneDocument& doc, const LinkGeometry& geo, bool stereo,
                   const BlipSpan& earlier, const BlipSpan& later, LinkScratch* s) {
  // Both link arrays are reset to -1, so a scratch reused from an earlier pair keeps no stale
  // links.
  s->earlier_links.assign(earlier.count, -1);
  s->later_links.assign(later.count, -1);
  std::vector<int16_t>& later_obj = s->later_obj;
  later_obj.resize(later.count);

  BlipGrid grid_e, grid_l;
  // Init draws on scratch's grid storage, and ReturnTo at the end hands it back for the next pair
  // on the same scratch.
  grid_e.Init(earlier.count, geo.width, geo.height, geo.aspect, &s->earlier_grid);
  for (int32_t j = 0; j < earlier.count; ++j) {
    // Empty elements still get a grid slot, at kNowhere, so grid indices stay equal to blip
    // indices.
    const bool real = earlier[j].type >= 0;
    grid_e.Add(earlier[j].type, earlier[j].obj, real ? s->earlier_xy[2 * j] : kNowhere,
               real ? s->earlier_xy[2 * j + 1] : kNowhere);
  }
  grid_l.Init(later.count, geo.width, geo.height, geo.aspect, &s->later_grid);
  for (int32_t g = 0; g < later.count; ++g) {
    const Blip& b = later[g];
    later_obj[g] = LaterObject(doc, stereo, b.obj);
    grid_l.Add(b.type, later_obj[g], b.type >= 0 ? b.u : kNowhere, b.type >= 0 ? b.v : kNowhere);
  }

  int32_t links = 0;
  int32_t idx[2];
  double d[2];
  // A link needs both directions: the later blip is the clear nearest to j's predicted position,
  // and j is the clear nearest to that blip's actual position. Example with margin 0.002:
  // distances 0.001 and 0.004 are clear, 0.001 and 0.0025 are not. A later blip can win only one
  // earlier blip, so links are one-to-one.
  for (int32_t j = 0; j < earlier.count; ++j) {
    const Blip& b = earlier[j];
    if (b.type < 0) continue;  // an empty element is no blip
    const float px = s->earlier_xy[2 * j], py = s->earlier_xy[2 * j + 1];
    if (!ClearNearest(grid_l.Nearest(geo.radius, b.type, b.obj, px, py, idx, d, 2), d, geo.margin))
      continue;
    const int32_t g = idx[0];
    const Blip& c = later[g];
    if (!ClearNearest(grid_e.Nearest(geo.radius, c.type, later_obj[g], c.u, c.v, idx, d, 2), d,
                 geo.margin) ||
        idx[0] != j)
      continue;
    s->earlier_links[j] = g;
    s->later_links[g] = j;
    ++links;
  }
  grid_e.ReturnTo(&s->earlier_grid);
  grid_l.ReturnTo(&s->later_grid);
  return links;
}

void MeanDisplacement(const BlipSpan& earlier, const BlipSpan& later,
                      const std::vector<int32_t>& earlier_links, double* du, double* dv) {
  // Earlier positions are the stored ones, not the predictions, so the result is the whole motion
  // between the frames.
  std::vector<double> us, vs;
  for (int32_t j = 0; j < earlier.count; ++j) {
    const int32_t g = earlier_links[j];
    if (g < 0) continue;
    us.push_back(static_cast<double>(later[g].u) - earlier[j].u);
    vs.push_back(static_cast<double>(later[g].v) - earlier[j].v);
  }
  *du = TrimmedMean(&us);
  *dv = TrimmedMean(&vs);
}

void WriteLinks(SceneDocument& doc, int32_t shot, int32_t e, int32_t f, const BlipSpan& earlier,
                const BlipSpan& later, const LinkScratch& s) {
  // Undo records are suppressed, so the spans are written in place.
  if (doc.SuppressCount() > 0) {
    for (int32_t j = 0; j < earlier.count; ++j) earlier.data[j].following = s.earlier_links[j];
    for (int32_t g = 0; g < later.count; ++g) later.data[g].previous = s.later_links[g];
    return;
  }
  // Copies of both lists with the new links, each put in one undoable step. The copies are
  // made before either put, since the views point into the lists being replaced.
  ListHdr* le = earlier.count ? NewBlipList(earlier.count) : nullptr;
  ListHdr* ll = later.count ? NewBlipList(later.count) : nullptr;
  if (le) {
    Blip* out = reinterpret_cast<Blip*>(le->Data());
    std::memcpy(out, earlier.data, sizeof(Blip) * earlier.count);
    for (int32_t j = 0; j < earlier.count; ++j) out[j].following = s.earlier_links[j];
  }
  if (ll) {
    Blip* out = reinterpret_cast<Blip*>(ll->Data());
    std::memcpy(out, later.data, sizeof(Blip) * later.count);
    for (int32_t g = 0; g < later.count; ++g) out[g].previous = s.later_links[g];
  }
  // A frame with no blips gets no new list.
  if (le) BlipAxs(doc).PutFrameList(shot, e, le);
  if (ll) BlipAxs(doc).PutFrameList(shot, f, ll);
}

}  // namespace molt
