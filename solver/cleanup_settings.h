// The tracker clean-up settings and their place in the preferences (277 to 283). The clean-up
// tool keeps its last settings there; the preference defaults are written through the same
// routine so that both agree on the order and the types.
//
// Header-only so that the preference defaults, which sit below the solver, can use it.
#pragma once

#include <cstdint>

#include "scene/datum_types.h"
#include "scene/scene_store.h"

namespace molt {

struct CleanupSettings {
  double bad_frame_threshold;  // 277
  double high_error_fraction;  // 278: shown as a percentage
  double total_error_threshold;  // 279
  int32_t min_frames;          // 280
  double min_shift;            // 281
  int32_t fixes;               // 282: what the clean-up fixes
  int32_t shown;               // 283: what it shows
};

inline constexpr int32_t kCleanupFirstPref = 277;

// Writes the seven fields to preferences 277 to 283 without undo records.
inline void StoreCleanupSettings(SceneStore& prefs, const CleanupSettings& s) {
  prefs.SuppressUndo();
  prefs.Set(DT_DBL, &s.bad_frame_threshold, 8, kCleanupFirstPref);
  prefs.Set(DT_DBL, &s.high_error_fraction, 8, kCleanupFirstPref + 1);
  prefs.Set(DT_DBL, &s.total_error_threshold, 8, kCleanupFirstPref + 2);
  prefs.Set(DT_INT, &s.min_frames, 4, kCleanupFirstPref + 3);
  prefs.Set(DT_DBL, &s.min_shift, 8, kCleanupFirstPref + 4);
  prefs.Set(DT_INT, &s.fixes, 4, kCleanupFirstPref + 5);
  prefs.Set(DT_INT, &s.shown, 4, kCleanupFirstPref + 6);
  prefs.EndUndoSuppress();
}

}  // namespace molt
