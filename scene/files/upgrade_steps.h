// Small helpers the upgrade steps share: typed writes by path and new key channels.
#pragma once

#include <cstdint>

#include "graph/key_channels.h"
#include "scene/scene_store.h"
#include "scene/store_text.h"
#include "scene/store_values.h"
#include "scene/unique_id.h"

namespace molt {

// Empties a slot that holds something other than a datum of `type`, so that an upgrade can
// write its value whatever a damaged or foreign file left there.
inline void ClearSlotUnless(SceneStore& s, int32_t type, int kind, int row, int attr) {
  const int32_t have = s.GetSafeType(kind, row, attr);
  if (have != DT_NUL && have != type) s.PutNode(nullptr, kind, row, attr);
}
inline void PutInt(SceneStore& s, int32_t v, int kind, int row, int attr) {
  ClearSlotUnless(s, DT_INT, kind, row, attr);
  SetStoreInt(s, v, kind, row, attr);
}
inline void PutDouble(SceneStore& s, double v, int kind, int row, int attr) {
  ClearSlotUnless(s, DT_DBL, kind, row, attr);
  SetStoreDouble(s, v, kind, row, attr);
}
inline void PutId(SceneStore& s, int64_t v, int kind, int row, int attr) {
  ClearSlotUnless(s, DT_LONGID, kind, row, attr);
  SetStoreId(s, v, kind, row, attr);
}
inline void PutText(SceneStore& s, const char* v, int kind, int row, int attr) {
  ClearSlotUnless(s, DT_STR, kind, row, attr);
  SetStoreText(s, v, kind, row, attr);
}
inline void PutVector(SceneStore& s, const Vector& v, int kind, int row, int attr) {
  ClearSlotUnless(s, DT_VECTOR, kind, row, attr);
  SetStoreVector(s, v, kind, row, attr);
}

// A new list of GenKey elements at (kind, row, attribute) whose default element is
// (x, y, z; frame f; key type t).
inline void NewGenKeyChannel(SceneStore& s, int kind, int row, int attr, double x, double y,
                             double z, int32_t frame, int32_t type) {
  const GenKey def{{x, y, z}, frame, type};
  s.NewList(DT_GENKEY, &def, sizeof(def), kind, row, attr);
}

// The same channel with element 0 set to the default with value (x, y, z) at frame 0.
inline void NewKeyedChannel(SceneStore& s, int kind, int row, int attr, double x, double y,
                            double z, int32_t frame, int32_t type, double k0, double k1,
                            double k2) {
  NewGenKeyChannel(s, kind, row, attr, x, y, z, frame, type);
  const GenKey key{{k0, k1, k2}, 0, type};
  s.Set(DT_GENKEY, &key, sizeof(key), kind, row, attr, 0);
}

// A new empty list of ints with the default element.
inline void NewIntList(SceneStore& s, int32_t def, int kind, int row, int attr) {
  s.NewList(DT_INT, &def, sizeof(def), kind, row, attr);
}

inline void NewByteList(SceneStore& s, char def, int kind, int row, int attr) {
  s.NewList(DT_CHAR, &def, 1, kind, row, attr);
}

inline void NewEnableKeyList(SceneStore& s, int kind, int row, int attr) {
  const int32_t def = -1;
  s.NewList(DT_ENABLEKEY, &def, sizeof(def), kind, row, attr);
}

// Slot count of an item's table (0 when the row is not a table).
inline int32_t ItemSlots(const SceneStore& s, int kind, int row) {
  return s.GetSafeType(kind, row) == DT_NOD ? s.GetCount(kind, row) : 0;
}

}  // namespace molt
