/*
 * Defines the key-type mask read from preferences and the facet's failure check.
 */
#include "scene/objects/obj_internal.h"

#include "foundation/check.h"
#include "scene/store_values.h"

namespace molt {

int32_t LinearKeyMask(const SceneStore& prefs) {
  int32_t mask = kLinearChannels;
  // A missing preference counts as 1, which keeps its bits.
  if (SafeStoreInt(prefs, 1, 324) == 0) mask &= ~7;
  if (SafeStoreInt(prefs, 1, 325) == 0) mask &= ~56;
  return mask;
}

bool ObjaxsCheck(bool ok, const char* text, int line) {
  if (!ok) AssertFailAt(text, "objaxs", line, __TIMESTAMP__);
  return ok;
}

}  // namespace molt
