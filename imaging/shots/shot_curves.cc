// The colour-curve operations; see shot_curves.h.
#include "imaging/shots/shot_curves.h"

#include "graph/key_channels.h"
#include "scene/datum_types.h"
#include "scene/node_tree.h"
#include "scene/shot_attr_numbers.h"

namespace molt {

namespace {

// The number of curves (Y, R, G, B, S); AnyCurveKeyAt scans all of them when c is negative.
constexpr int32_t kCurves = 5;

// The key channel of one control point, with the view's protected edits opened up.
class PointTrack : public GenKeyView {
 public:
  // Each point's track is element point of curve c's table, with two components, x and y.
  PointTrack(SceneStore& scene, int shot, int32_t c, int32_t point)
      : GenKeyView(scene, 2, SHOT, shot, kShotCurvesAttr + c, point) {}
  using GenKeyView::DeleteKeysAt;
  using GenKeyView::SetKey;
};

}  // namespace

// One table entry per control point.
int32_t ShotCurves::CurvePointCount(int shot, int32_t c) const {
  return scene_.GetSafeCount(SHOT, shot, kShotCurvesAttr + c);
}

// The entry count of a point's element is the number of its keys.
int32_t ShotCurves::CurvePointKeyCount(int shot, int32_t c, int32_t point) const {
  return scene_.GetSafeCount(SHOT, shot, kShotCurvesAttr + c, point);
}

bool ShotCurves::CornerFlag(int shot, int32_t c, int32_t point) const {
  // Starts at 0, so when Get leaves it untouched the point counts as no corner.
  char flag = 0;
  scene_.Get(DT_CHAR, &flag, 1, SHOT, shot, kShotCurveCornersAttr + c, point);
  return flag != 0;
}

bool ShotCurves::ColorCurveAtDefaults(int shot, int32_t c) const {
  if (CurvePointCount(shot, c) != 2) return false;
  // Only the S curve (c == 4) starts at (0, 1); the others start at (0, 0).
  const double first_y = c == 4 ? 1 : 0;
  const double ends[2][2] = {{0, first_y}, {1, 1}};
  for (int32_t p = 0; p < 2; ++p) {
    PointTrack track(scene_, shot, c, p);
    if (track.count() != 1 || track.keys()[0].frame != 0) return false;
    if (track.keys()[0].v[0] != ends[p][0] || track.keys()[0].v[1] != ends[p][1]) return false;
    // The corner flags must be set for S and clear for every other curve.
    if (CornerFlag(shot, c, p) != (c == 4)) return false;
  }
  return true;
}

void ShotCurves::InsertCurvePoint(int shot, int32_t c, int32_t position) {
  // The table and the corner list are both inserted at the same position so point p and flag p
  // stay aligned.
  scene_.Insert(1, SHOT, shot, kShotCurvesAttr + c, position);
  const GenKey point_default = {{0, 0, 0}, -1, kKeyLinear};
  scene_.NewList(DT_GENKEY, &point_default, sizeof(point_default), SHOT, shot, kShotCurvesAttr + c,
                 position);
  scene_.Insert(1, SHOT, shot, kShotCurveCornersAttr + c, position);
}

void ShotCurves::DeleteCurvePoint(int shot, int32_t c, int32_t position) {
  // Deletes from both lists at the same position to keep them the same length and aligned.
  scene_.Delete(1, SHOT, shot, kShotCurvesAttr + c, position);
  scene_.Delete(1, SHOT, shot, kShotCurveCornersAttr + c, position);
}

void ShotCurves::SetCurvePointKey(int shot, int32_t c, int32_t point, int32_t frame, double x,
                                  double y) {
  PointTrack track(scene_, shot, c, point);
  const double v[2] = {x, y};
  // The 2 is the component count: x then y.
  track.SetKey(frame, v, 2);
}

Point ShotCurves::CurvePointAt(int shot, int32_t c, int32_t point, int32_t frame) const {
  PointTrack track(scene_, shot, c, point);
  double v[2];
  track.Eval2(frame, v);
  return Point{v[0], v[1]};
}

void ShotCurves::CurvePointsAt(int shot, int32_t c, int32_t frame, Tab<Point>* out) const {
  // Cleared first, so out ends with exactly CurvePointCount entries, in point order.
  out->Clear();
  const int32_t n = CurvePointCount(shot, c);
  for (int32_t p = 0; p < n; ++p) out->Append(CurvePointAt(shot, c, p, frame));
}

// The corner flags are read by index, so points[p] must correspond to point p of curve c.
void ShotCurves::CurveKnots(int shot, int32_t c, const Tab<Point>& points, Tab<double>* xs,
                            Tab<double>* ys) const {
  xs->Clear();
  ys->Clear();
  const int32_t n = points.Count();
  for (int32_t p = 0; p < n; ++p) {
    // With four points and point 2 a corner, the knots are p0, p1, p2, p2, p3, five in all; the
    // first and last points are never doubled.
    const int32_t copies = p > 0 && p < n - 1 && n >= 3 && CornerFlag(shot, c, p) ? 2 : 1;
    for (int32_t k = 0; k < copies; ++k) {
      xs->Append(points[p].x);
      ys->Append(points[p].y);
    }
  }
}

void ShotCurves::DeleteCurvePointKeys(int shot, int32_t c, int32_t point, int32_t frame,
                                      int32_t flags) {
  PointTrack track(scene_, shot, c, point);
  // Passing false means no default key replaces the deleted ones.
  track.DeleteKeysAt(frame, flags, false);
}

int32_t ShotCurves::FindCurvePointKey(int shot, int32_t c, int32_t point, int32_t frame) const {
  return PointTrack(scene_, shot, c, point).KeyIndexAt(frame);
}

bool ShotCurves::AnyCurveKeyAt(int shot, int32_t c, int32_t frame) const {
  // With c = -1 this scans curves 0 to 4; with c = 2 it scans curve 2 only, returning on the first
  // key found.
  for (int32_t curve = c < 0 ? 0 : c; curve < (c < 0 ? kCurves : c + 1); ++curve) {
    const int32_t n = CurvePointCount(shot, curve);
    for (int32_t p = 0; p < n; ++p)
      if (FindCurvePointKey(shot, curve, p, frame) >= 0) return true;
  }
  return false;
}

void ShotCurves::CopyCurve(int shot, int32_t from, int32_t to) {
  // Copying a curve onto itself is skipped.
  if (from == to) return;
  // Copies the table and the corner list, so points and flags stay paired; a missing source node
  // leaves that destination unchanged.
  for (int32_t base : {kShotCurvesAttr, kShotCurveCornersAttr}) {
    const NodeHdr* source = scene_.NodeAt(SHOT, shot, base + from);
    // A clone, not the source node itself, is put at the destination.
    if (source) scene_.PutNode(source->Clone(), SHOT, shot, base + to);
  }
}

}  // namespace molt
