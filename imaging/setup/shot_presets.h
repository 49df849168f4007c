// Image-format presets of shots: named sets of aspect, sensor width, squeeze, frame rate,
// rolling-shutter time and interlace mode in "shotpreset.txt". The store is read once a run
// (LoadShotPresets) and written after every change. The file is the one MOLTRAVE_SHOT_PRESETS
// names, else "shotpreset.txt" in the user folder; the program folder's copy is read when the
// first choice cannot be.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/setup/preset_store.h"
#include "scene/scene_store.h"

namespace molt {

class ShotRuntimeTable;

// The program's preset store (empty until LoadShotPresets).
PresetStore& ShotPresets();
// Reads the store when it was not read yet this run; warns "Could not find shotpresets?!"
// when neither file can be read.
void LoadShotPresets();
// The first-choice path, where saves go.
std::string ShotPresetPath();
bool SaveShotPresets();
// Forgets the store, so that the next LoadShotPresets reads again (tests).
void ResetShotPresets();

// The set ids of the presets (sets with a SHOT entry) in listing order, and their names.
std::vector<int32_t> ShotPresetSets();
// The combo's lines: "Apply Image Format Preset", the names, "Save As...", "Delete preset".
std::vector<std::string> ShotPresetListLines();
// List index (0-based among the presets) of the first preset matching the shot, or -1.
int32_t FindMatchingPreset(const SceneStore& scene, int32_t shot, int32_t* set = nullptr);
// Writes the preset's values into the shot (inside the caller's undo hold) and recomputes the
// working aspect.
void ApplyShotPreset(SceneStore& scene, const ShotRuntimeTable& runtimes, int32_t shot, int32_t set);
// Stores the shot as the preset of that name (asking before overwriting one of the same name,
// in any case); false when the user cancelled, no id is free or the file cannot be written.
bool SaveShotPresetAs(const SceneStore& scene, int32_t shot, const char* name);
// Asks "Delete current preset?" for the preset that matches the shot; true when deleted.
bool DeleteMatchingShotPreset(const SceneStore& scene, int32_t shot);

}  // namespace molt
