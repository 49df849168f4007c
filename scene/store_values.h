// Typed reads and writes of single values in a store: ints, doubles, unique ids, vectors,
// points and transforms, as datums or list elements. The plain reads report a missing entry
// through the store's checks and give zero, as the store's Get does; the Safe reads are for
// attributes that may legitimately be absent (older scenes, optional channels) and give the
// fallback without a report. Writes go through the store's undoable Set.
#pragma once

#include <cstdint>

#include "foundation/transform.h"
#include "foundation/vector.h"
#include "scene/scene_store.h"

namespace molt {

template <typename T>
T GetStoreValue(const SceneStore& s, int32_t type, int a0, int a1 = -1, int a2 = -1,
                int a3 = -1) {
  T v{};
  s.Get(type, &v, sizeof(T), a0, a1, a2, a3);
  return v;
}

inline int32_t GetStoreInt(const SceneStore& s, int a0, int a1 = -1, int a2 = -1, int a3 = -1) {
  return GetStoreValue<int32_t>(s, DT_INT, a0, a1, a2, a3);
}
inline double GetStoreDouble(const SceneStore& s, int a0, int a1 = -1, int a2 = -1, int a3 = -1) {
  return GetStoreValue<double>(s, DT_DBL, a0, a1, a2, a3);
}
inline int64_t GetStoreId(const SceneStore& s, int a0, int a1 = -1, int a2 = -1, int a3 = -1) {
  return GetStoreValue<int64_t>(s, DT_LONGID, a0, a1, a2, a3);
}
inline Vector GetStoreVector(const SceneStore& s, int a0, int a1 = -1, int a2 = -1, int a3 = -1) {
  return GetStoreValue<Vector>(s, DT_VECTOR, a0, a1, a2, a3);
}
inline Point GetStorePoint(const SceneStore& s, int a0, int a1 = -1, int a2 = -1, int a3 = -1) {
  return GetStoreValue<Point>(s, DT_POINT, a0, a1, a2, a3);
}
inline Transform GetStoreTransform(const SceneStore& s, int a0, int a1 = -1, int a2 = -1,
                                   int a3 = -1) {
  return GetStoreValue<Transform>(s, DT_TRANSFORM, a0, a1, a2, a3);
}

// The value when the path names an entry of that type (a datum, or an element of a list of
// that type, the default element beyond the count); otherwise the fallback, without a report.
template <typename T>
T SafeStoreValue(const SceneStore& s, int32_t type, T fallback, int a0, int a1 = -1, int a2 = -1,
                 int a3 = -1) {
  if (s.GetSafeType(a0, a1, a2, a3) != type) return fallback;
  T v{};
  return s.Get(type, &v, sizeof(T), a0, a1, a2, a3) ? v : fallback;
}
inline int32_t SafeStoreInt(const SceneStore& s, int32_t fallback, int a0, int a1 = -1,
                            int a2 = -1, int a3 = -1) {
  return SafeStoreValue<int32_t>(s, DT_INT, fallback, a0, a1, a2, a3);
}
inline double SafeStoreDouble(const SceneStore& s, double fallback, int a0, int a1 = -1,
                              int a2 = -1, int a3 = -1) {
  return SafeStoreValue<double>(s, DT_DBL, fallback, a0, a1, a2, a3);
}
inline int64_t SafeStoreId(const SceneStore& s, int64_t fallback, int a0, int a1 = -1,
                           int a2 = -1, int a3 = -1) {
  return SafeStoreValue<int64_t>(s, DT_LONGID, fallback, a0, a1, a2, a3);
}

inline void SetStoreInt(SceneStore& s, int32_t v, int a0, int a1 = -1, int a2 = -1, int a3 = -1) {
  s.Set(DT_INT, &v, sizeof(v), a0, a1, a2, a3);
}
inline void SetStoreDouble(SceneStore& s, double v, int a0, int a1 = -1, int a2 = -1,
                           int a3 = -1) {
  s.Set(DT_DBL, &v, sizeof(v), a0, a1, a2, a3);
}
inline void SetStoreId(SceneStore& s, int64_t v, int a0, int a1 = -1, int a2 = -1, int a3 = -1) {
  s.Set(DT_LONGID, &v, sizeof(v), a0, a1, a2, a3);
}
inline void SetStoreVector(SceneStore& s, const Vector& v, int a0, int a1 = -1, int a2 = -1,
                           int a3 = -1) {
  s.Set(DT_VECTOR, &v, sizeof(v), a0, a1, a2, a3);
}
inline void SetStorePoint(SceneStore& s, const Point& v, int a0, int a1 = -1, int a2 = -1,
                          int a3 = -1) {
  s.Set(DT_POINT, &v, sizeof(v), a0, a1, a2, a3);
}
inline void SetStoreTransform(SceneStore& s, const Transform& v, int a0, int a1 = -1,
                              int a2 = -1, int a3 = -1) {
  s.Set(DT_TRANSFORM, &v, sizeof(v), a0, a1, a2, a3);
}

// Rows of a node kind (a slot of the root table): 0 without a report when the root has no
// such slot or it holds no table, as in a store that is not yet a scene.
inline int32_t RowCount(const SceneStore& s, int kind) {
  return s.GetSafeType(kind) == DT_NOD ? s.GetCount(kind) : 0;
}

// New empty lists with their default element.
template <typename T>
void NewStoreList(SceneStore& s, int32_t type, const T& def, int a0, int a1 = -1, int a2 = -1) {
  s.NewList(type, &def, sizeof(T), a0, a1, a2);
}

}  // namespace molt
