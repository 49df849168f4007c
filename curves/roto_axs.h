// RotoAxs: the roto-spline facet of the scene document, as far as cameras, the scene's
// handles and the selection use it: making a spline (a new camera gets a full-frame rectangle
// on its shot), deleting one with the renumbering of the shots' spline lists, the selected
// spline, the splines-changed flag, and the linear interpolation of a vertex's keys.
//
// A spline is a row of node kind SPLINE and a row of SPLINK with one RotoKey list per vertex:
// vertex 0 is the spline's origin, vertex 1 its basis (an offset from vertex 0), vertices 2 and
// up the outline's control points in local coordinates of that frame. Writes go through the
// store's undoable operations.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/vector.h"
#include "scene/scene_store.h"

namespace molt {

// One frame of a vertex (datum type DT_ROTOKEY).
struct RotoKey {
  int32_t key;  // non-zero: keyed by the user at this frame; 0: interpolated
  float x, y;
};
static_assert(sizeof(RotoKey) == 12);

// Kinds of NewSpline.
inline constexpr int kSplineEmpty = 0;      // origin and basis only; the creator adds points
inline constexpr int kSplineFullFrame = 1;  // the image's corners
inline constexpr int kSplineBox = 2;        // a box with corners a and b
inline constexpr int kSplineCircle = 3;     // a circle with diameter a-b

class RotoAxs {
 public:
  explicit RotoAxs(SceneStore* scene) : scene_(scene) {}

  int32_t SplineCount() const;

  // A new spline of the kind on the shot (a and b are used by kinds 2 and 3), named by the
  // first free "Spline%d", appended to the shot's SHOT_SPLINES; returns its row.
  int32_t NewSpline(int shot, int kind, const Point* a = nullptr, const Point* b = nullptr);
  // Removes rows s of SPLINE and SPLINK, renumbers every shot's spline list (entries of s are
  // removed, later ones shift down) and empties the key selection. The selected spline is the
  // caller's to fix.
  void DeleteSpline(int32_t s);

  // SCENE_SPLCHG, written only when it differs.
  void SetSplinesChanged(int32_t flag);
  // SCENE_SELSPLINE when it names a spline, else -1.
  int32_t SelectedSpline() const;
  // Writes SCENE_SELSPLINE; selecting a spline (not -1) also clears the main selection through
  // what the scene document installed.
  void SelectSpline(int32_t s);
  void SetClearMainSelection(std::function<void()> clear) { clear_main_selection_ = std::move(clear); }

  // The corner flag of a vertex; refused with the locked-item warning while the spline is
  // locked. Sets the splines-changed flag.
  void SetCorner(int32_t s, int32_t vertex, int32_t flag);
  // Rewrites every non-key frame of the vertex by linear interpolation of its stored values
  // between the nearest keys (the first key's value before it, the last one's after it, zero
  // without keys). Sets the splines-changed flag.
  void InterpolateVertex(int32_t s, int32_t vertex);

 private:
  bool Locked(int32_t s) const;

  SceneStore* scene_;
  std::function<void()> clear_main_selection_;
};

}  // namespace molt
