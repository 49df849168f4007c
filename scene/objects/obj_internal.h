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

// A key channel's default element: value, frame -1, linear.
GenKey ChannelDefaultKey(double value);

// The check of the camera/object facet: reported under the source name "objaxs".
bool ObjaxsCheck(bool ok, const char* text, int line);
#define OBJAXS_CHECK(cond, text) ::molt::ObjaxsCheck(static_cast<bool>(cond), text, __LINE__)

}  // namespace molt
