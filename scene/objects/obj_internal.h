// Helpers shared by the camera/object facet's files (not part of its interface).
#pragma once

#include <cstdint>

#include "graph/key_channels.h"
#include "scene/objects/path_keys.h"
#include "scene/scene_store.h"

namespace molt {

// The key types of new path elements: 63 less the position bits when "New position key type"
// (preference 324) is a spline key, less the rotation bits when preference 325 is; 63 without
// those preferences.
int32_t LinearKeyMask(const SceneStore& prefs);

// Element `frame` of a per-frame list of an object, read the way every channel is read: a frame
// past the end gives the last element (a channel holds its last value), an empty list or a
// frame before 0 the list's default element.
template <typename T>
T ReadClampedElem(const SceneStore& s, int32_t type, int object, int attribute, int frame) {
  T elem;
  if (s.GetSafeType(OBJECT, object, attribute) != DT_LIS) return elem;
  const int32_t n = s.GetCount(OBJECT, object, attribute);
  int f = frame;
  if (n > 0 && f >= n) f = n - 1;
  if (f < 0) f = n;
  s.Get(type, &elem, sizeof(elem), OBJECT, object, attribute, f);
  return elem;
}

// The check of the camera/object facet: reported under the source name "objaxs".
bool ObjaxsCheck(bool ok, const char* text, int line);
#define OBJAXS_CHECK(cond, text) ::molt::ObjaxsCheck(static_cast<bool>(cond), text, __LINE__)

}  // namespace molt
