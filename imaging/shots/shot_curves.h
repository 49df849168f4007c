// The five colour curves of a shot (0 Y, 1 R, 2 G, 3 B, 4 S) as the store keeps them: curve c
// is a table at shot attribute 143 + c whose entry p is the key channel (x, y) of control point
// p, in x order, and a char list at 151 + c of corner flags (a corner point is doubled in the
// knots, so the curve bends there). The curves' creation and reset are in
// imaging/shot_defaults.h. Writes go through the store's undoable operations.
#pragma once

#include <cstdint>

#include "foundation/tab.h"
#include "foundation/vector.h"
#include "scene/scene_store.h"

namespace molt {

class ShotCurves {
 public:
  explicit ShotCurves(SceneStore& scene) : scene_(scene) {}

  // Exactly the two end points, each keyed once at frame 0: (0, 0) or, for S, (0, 1), and
  // (1, 1), with corner flags 1 for S and 0 for the others.
  bool ColorCurveAtDefaults(int shot, int32_t c) const;
  int32_t CurvePointCount(int shot, int32_t c) const;
  int32_t CurvePointKeyCount(int shot, int32_t c, int32_t point) const;
  // A new point at a position: an empty key channel (default (0, 0)) and a corner flag of the
  // list's default.
  void InsertCurvePoint(int shot, int32_t c, int32_t position);
  void DeleteCurvePoint(int shot, int32_t c, int32_t position);
  // Inserts or replaces the point's key at the frame with (x, y); a new key inherits the type
  // of the key before it.
  void SetCurvePointKey(int shot, int32_t c, int32_t point, int32_t frame, double x, double y);
  // The point's (x, y) at the frame: its key there, else the spline over its keys.
  Point CurvePointAt(int shot, int32_t c, int32_t point, int32_t frame) const;
  void CurvePointsAt(int shot, int32_t c, int32_t frame, Tab<Point>* out) const;
  // The knots of curve c for the points given: below three points every point; otherwise the
  // first, each interior point (twice when it is a corner) and the last.
  void CurveKnots(int shot, int32_t c, const Tab<Point>& points, Tab<double>* xs,
                  Tab<double>* ys) const;
  // Flags: kDeleteAllKeys, kDeleteKeysFromFrame, else the key on the frame; nothing replaces
  // the deleted keys.
  void DeleteCurvePointKeys(int shot, int32_t c, int32_t point, int32_t frame, int32_t flags);
  int32_t FindCurvePointKey(int shot, int32_t c, int32_t point, int32_t frame) const;
  // Whether a point of curve c (of any curve when c < 0) has a key on the frame.
  bool AnyCurveKeyAt(int shot, int32_t c, int32_t frame) const;
  // Curve `to` becomes a copy of curve `from` (points and corner flags).
  void CopyCurve(int shot, int32_t from, int32_t to);

 private:
  bool CornerFlag(int shot, int32_t c, int32_t point) const;

  SceneStore& scene_;
};

}  // namespace molt
