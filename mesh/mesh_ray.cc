// Ray casting against a mesh's faces, as placing trackers on meshes needs it: every face is
// tested in world coordinates (vertices times the mesh's scale, then its world transform) with
// the Moller-Trumbore intersection.
#include <cmath>

#include "mesh/mesh_axs.h"
#include "scene/item_attr_numbers.h"
#include "scene/node_tree.h"
#include "scene/store_values.h"

namespace molt {
namespace {

constexpr int32_t kMeshVertices = 8;  // Vector list
constexpr int32_t kMeshFaces = 9;     // {edge flags, a, b, c}
constexpr double kParallel = 1e-14;

struct Face {
  int32_t flags, a, b, c;
};

const ListHdr* ListOf(const SceneStore& s, int32_t mesh, int32_t attr, int32_t type, int32_t len) {
  if (s.GetSafeType(MESH, mesh, attr) != DT_LIS) return nullptr;
  const auto* list = static_cast<const ListHdr*>(s.NodeAt(MESH, mesh, attr));
  return list && list->Elem_Type() == type && list->Elem_Len() == len ? list : nullptr;
}

}  // namespace

double MeshAxs::IntersectRay(int32_t mesh, const Transform& world, const Vector& origin,
                             const Vector& direction) const {
  const ListHdr* vertices = ListOf(*scene_, mesh, kMeshVertices, DT_VECTOR, sizeof(Vector));
  const ListHdr* faces = ListOf(*scene_, mesh, kMeshFaces, DT_FACE, sizeof(Face));
  if (!vertices || !faces) return -1;
  Vector scale = SafeStoreValue<Vector>(*scene_, DT_VECTOR, Vector{1, 1, 1}, MESH, mesh, MESH_SCALE);
  const int32_t nv = vertices->Count();
  const auto* v = reinterpret_cast<const Vector*>(vertices->Data());
  const auto* f = reinterpret_cast<const Face*>(faces->Data());
  auto corner = [&](int32_t i) {
    const Vector p{v[i].x * scale.x, v[i].y * scale.y, v[i].z * scale.z};
    return TransformPoint(p, world);
  };
  double best = -1;
  for (int32_t k = 0; k < faces->Count(); ++k) {
    const Face& face = f[k];
    // A damaged face that names a vertex the mesh does not have is skipped.
    if (face.a < 0 || face.b < 0 || face.c < 0 || face.a >= nv || face.b >= nv || face.c >= nv)
      continue;
    const Vector p0 = corner(face.a), e1 = corner(face.b) - p0, e2 = corner(face.c) - p0;
    const Vector h = Cross(direction, e2);
    const double det = Dot(e1, h);
    if (std::fabs(det) < kParallel) continue;
    const double inv = 1.0 / det;
    const Vector s = origin - p0;
    const double u = Dot(s, h) * inv;
    if (u < 0 || u > 1) continue;
    const Vector q = Cross(s, e1);
    const double w = Dot(direction, q) * inv;
    if (w < 0 || u + w > 1) continue;
    const double t = Dot(e2, q) * inv;
    if (t > 0 && (best < 0 || t < best)) best = t;
  }
  return best;
}

}  // namespace molt
