// Blip-to-object assignment by roto splines and alpha levels.
#include "tracking/blips/blip_objects.h"

#include <atomic>
#include <memory>

#include "imaging/buffers/img_buffer.h"
#include "scene/document/scene_document.h"
#include "scene/item_attr_numbers.h"
#include "scene/object_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"
#include "tracking/blips/blip_axs.h"

namespace molt {
namespace {

// Rebuilds the blip list of each non-skipped frame with every blip's object decided, first by roto
// outlines and then by the alpha level. The outline source sits in an atomic so it can be
// installed while workers read it. Each call evaluates the outlines of every frame again, holding
// all per-call state in local vectors.
std::atomic<RotoOutlineSource> g_outline_source{nullptr};

struct SplineEntry {
  int32_t spline;
  int32_t object;
};

bool Covers(const RotoOutline& o, double px, double py) {
  // Outside the bounding box the point is covered only by an inverted outline; inside it, a
  // non-zero winding number decides, and inversion flips the answer.
  if (px < o.box[0] || py < o.box[1] || px > o.box[2] || py > o.box[3]) return o.inverted;
  const bool inside =
      WindingNumber(px, py, o.points.data(), static_cast<int32_t>(o.points.size() / 2)) != 0;
  return inside != o.inverted;
}

}  // namespace

void SetRotoOutlineSource(RotoOutlineSource source) { g_outline_source.store(source); }

int32_t WindingNumber(double x, double y, const double* p, int32_t count) {
  int32_t wn = 0;
  for (int32_t i = 0; i < count; ++i) {
    const double x0 = p[2 * i], y0 = p[2 * i + 1];
    const double x1 = p[2 * ((i + 1) % count)], y1 = p[2 * ((i + 1) % count) + 1];
    // side > 0 puts the point left of the edge. An upward crossing with the point on the left adds
    // one, and a downward crossing with it on the right subtracts one. A counter-clockwise unit
    // square around (0.5, 0.5) gives 1.
    const double side = (x1 - x0) * (y - y0) - (x - x0) * (y1 - y0);
    if (y0 <= y) {
      if (y1 > y && side > 0) ++wn;
    } else if (y1 <= y && side < 0) {
      --wn;
    }
  }
  return wn;
}

void AssignBlipsToObjects(BlipAxs& blips, int shot, int first, int last) {
  SceneDocument& doc = blips.doc();
  const double aspect = SafeStoreDouble(doc, 1.0, SHOT, shot, SHOT_ASPECT);
  std::vector<SplineEntry> splines;
  // Without a list-typed splines attribute the shot has no splines.
  const int32_t nspl = doc.GetSafeType(SHOT, shot, SHOT_SPLINES) == DT_LIS
                           ? doc.GetSafeCount(SHOT, shot, SHOT_SPLINES)
                           : 0;
  for (int32_t i = 0; i < nspl; ++i) {
    const int32_t s = GetStoreInt(doc, SHOT, shot, SHOT_SPLINES, i);
    splines.push_back({s, SafeStoreInt(doc, -1, SPLINE, s, SPLINE_OBJ)});
  }
  std::vector<int32_t> objects;
  for (int32_t o = 0; o < RowCount(doc, OBJECT); ++o)
    if (SafeStoreInt(doc, -1, OBJECT, o, OBJ_SHOT) == shot) objects.push_back(o);
  // Alpha decides only with two or more levels; only then is the frame fetched, and it is released
  // after the frame's list is written.
  const int32_t levels = SafeStoreInt(doc, 0, SHOT, shot, SHOT_ALFLEV);
  const RotoOutlineSource source = g_outline_source.load();

  std::vector<RotoOutline> outlines(splines.size());
  std::vector<char> has(splines.size());
  for (int f = first; f <= last; ++f) {
    if (blips.IsSkipped(shot, f)) continue;
    ImgBuffer* image = nullptr;
    if (levels >= 2) image = doc.shot_runtimes().FetchFrame(shot, f, 0);
    for (size_t i = 0; i < splines.size(); ++i) {
      const bool ignored = SafeStoreInt(doc, 0, SPLINE, splines[i].spline, SPLINE_IGNORE) != 0;
      // An ignored spline, or one the source cannot evaluate, is passed over at this frame.
      has[i] = !ignored && source && source(doc, splines[i].spline, f, &outlines[i]);
    }
    const int32_t count = blips.BlipCount(shot, f);
    ListHdr* list = NewBlipList(count);
    Blip* out = reinterpret_cast<Blip*>(list->Data());
    const Blip* in = blips.FrameBlips(shot, f);
    for (int32_t k = 0; k < count; ++k) {
      Blip b = in[k];
      int32_t o = -1;
      bool decided = false;
      // Searches from the last spline to the first, so a later spline is on top. The first
      // covering one ends the search; a garbage spline (-2) leaves the blip undecided for the
      // alpha test.
      for (size_t i = splines.size(); i-- > 0;) {
        if (!has[i]) continue;
        const RotoOutline& ol = outlines[i];
        if (!Covers(ol, b.u * aspect * ol.x_scale, b.v * ol.y_scale)) continue;
        if (splines[i].object != -2) {
          o = splines[i].object < 0 ? -1 : splines[i].object;
          decided = true;
        }
        break;
      }
      if (!decided && image && !objects.empty()) {
        // Maps u and v from [-1, 1] to pixel centres: u = -1 gives -0.5, and u = 1 gives width -
        // 0.5.
        const double pt[2] = {(b.u + 1) * 0.5 * image->Wid() - 0.5,
                              (b.v + 1) * 0.5 * image->Hei() - 0.5};
        const double alpha = image->AlphaAt(pt);
        // Every matching object overwrites o, so the last matching object in row order wins.
        for (int32_t obj : objects)
          if (doc.objects().AlphaMatches(obj, alpha)) o = obj;
      }
      b.obj = static_cast<int16_t>(o);
      out[k] = b;
    }
    blips.PutFrameList(shot, f, list);
    if (image) image->Release();
  }
}

}  // namespace molt
