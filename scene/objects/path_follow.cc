// The path-following orientation the perspective view derives from a smoothed path: the path
// position averaged with a Blackman window, and a transform whose rows follow the path.
#include <cmath>
#include <numbers>
#include <vector>

#include "scene/document/scene_document.h"
#include "scene/objects/obj_axs.h"

namespace molt {

Vector ObjAxs::PathPos(int32_t object, int frame, int seed, bool* ok) const {
  HexKey key;
  *ok = PathKeyAt(object, frame, &key, seed ? kPathSeed : kPathSolved) != kNoValue;
  return {key.x, key.y, key.z};
}

bool ObjAxs::SmoothedPathPos(int32_t object, int frame, int half_width, Vector* out,
                             int seed) const {
  bool ok;
  const Vector centre = PathPos(object, frame, seed, &ok);
  if (!ok) return false;
  const int32_t start = ShotStart(object), end = ShotEnd(object);
  int32_t back = 0;
  while (back < half_width && frame - back - 1 >= start) {
    PathPos(object, frame - back - 1, seed, &ok);
    if (!ok) break;
    ++back;
  }
  int32_t ahead = 0;
  while (ahead < back && frame + ahead + 1 <= end) {
    PathPos(object, frame + ahead + 1, seed, &ok);
    if (!ok) break;
    ++ahead;
  }
  if (ahead == 0) {
    *out = centre;
    return true;
  }
  // m = 2h + 1 samples with the Blackman window W(t), t = 1..m.
  const int32_t m = 2 * ahead + 1;
  const double two_pi = 2 * std::numbers::pi;
  Vector sum;
  double weights = 0;
  for (int32_t t = 1; t <= m; ++t) {
    const double w = 0.42 - 0.5 * std::cos(two_pi * t / (m + 1)) +
                     0.08 * std::cos(2 * two_pi * t / (m + 1));
    sum += PathPos(object, frame - ahead + t - 1, seed, &ok) * w;
    weights += w;
  }
  *out = sum * (1.0 / weights);
  return true;
}

int ObjAxs::PathAlignedXform(int32_t object, int frame, int half_width, Transform* out,
                             int seed) const {
  XformKey here;
  XformAt(object, frame, &here, seed ? kPathSeed : kPathSolved);
  *out = Transform::Identity();
  if (here.valid == kNoValue) return 0;
  Vector p;
  if (!SmoothedPathPos(object, frame, half_width, &p, seed)) return 0;
  const int32_t start = ShotStart(object), end = ShotEnd(object);
  Vector prev = p, next = p;
  Vector v;
  if (frame > start && SmoothedPathPos(object, frame - 1, half_width, &v, seed)) prev = v;
  if (frame < end && SmoothedPathPos(object, frame + 1, half_width, &v, seed)) next = v;
  if (next == prev) {
    out->t[0] = p.x;
    out->t[1] = p.y;
    out->t[2] = p.z;
    return 1;
  }
  const Vector d = NormalizeVector(next - prev);
  // On a bend the up row is the bend's normal. On an evenly spaced path, and on a straight
  // path whose spacing is uneven only by rounding (where the normal would be a zero row), it
  // is +Z, or +X when the path runs along Z.
  constexpr double kStraight = 1e-12;  // relative size of a normal that is rounding only
  Vector up;
  if (!(next - p == p - prev)) {
    const Vector normal = Cross(p - prev, d);
    if (Length(normal) > kStraight * Length(p - prev)) up = NormalizeVector(normal);
  }
  if (up == Vector{}) {
    up = {0, 0, 1};
    if (Cross(d, up) == Vector{}) up = {1, 0, 0};
  }
  out->SetRow(0, d);
  out->SetRow(1, up);
  out->SetRow(2, NormalizeVector(Cross(d, up)));
  for (int i = 0; i < 3; ++i) out->t[i] = here.xform.t[i];
  return 1;
}

}  // namespace molt
