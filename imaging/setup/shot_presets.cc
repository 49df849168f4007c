/*
 * Keeps image-format presets for shots in one process-wide PresetStore, read on first use from the
 * shot-preset file and written back after each change. A set is a preset when it holds an entry
 * coded "SHOT"; its other entries hold name, aspect, plate width, squeeze, rate, rolling time and
 * interlace mode. FindMatchingPreset compares a shot's values with each preset within small
 * tolerances, and ApplyShotPreset copies a preset into the shot. SaveShotPresetAs stores the shot
 * under a name, and DeleteMatchingShotPreset removes the preset the shot matches. Presets are
 * listed in bucket order, so a new set can shift the positions of others.
 */
#include "imaging/setup/shot_presets.h"

#include <strings.h>

#include <cmath>
#include <cstdlib>

#include "foundation/app_folders.h"
#include "foundation/ui_services.h"
#include "preprocess/prep_defaults.h"
#include "scene/datum_types.h"
#include "scene/shot_attr_numbers.h"

namespace molt {

namespace {

constexpr int32_t kShotType = 1397247828;  // the packing of "SHOT"

// Packed once at start-up, so lookups compare integers.
struct Codes {
  int32_t name = PackCode("name"), type = PackCode("type"), aspc = PackCode("aspc"),
          bkpw = PackCode("bkpw"), sqez = PackCode("sqez"), frps = PackCode("frps"),
          roll = PackCode("roll"), itlc = PackCode("itlc"), shot = PackCode("SHOT");
};
const Codes kCode;

PresetStore* g_store = nullptr;
// Kept apart from g_store so that a load is tried only once per reset, whether or not it found a
// file.
bool g_loaded = false;

std::string FolderFile(const StringBuf& folder) {
  std::string path = folder.Text();
  // A folder without a trailing separator gets a backslash before the file name.
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '\\';
  return path + "shotpreset.txt";
}

// The shot's values: aspect, plate width, squeeze, rate, rolling time (0 when off), interlace.
struct ShotFormat {
  // roll stays 0 when rolling shutter is off, so such shots match and save with roll 0.
  double aspect = 0, plate = 0, squeeze = 0, rate = 0, roll = 0;
  int32_t interlace = 0;

  ShotFormat(const SceneStore& scene, int32_t shot) {
    scene.Get(DT_DBL, &aspect, 8, SHOT, shot, SHOT_ASPECT);
    scene.Get(DT_DBL, &plate, 8, SHOT, shot, SHOT_PLATEW);
    scene.Get(DT_DBL, &squeeze, 8, SHOT, shot, SHOT_SQEZ);
    scene.Get(DT_DBL, &rate, 8, SHOT, shot, SHOT_RATE);
    scene.Get(DT_INT, &interlace, 4, SHOT, shot, SHOT_INTLC);
    int32_t rolling = 0;
    scene.Get(DT_INT, &rolling, 4, SHOT, shot, kShotRollingEnableAttr);
    if (rolling) scene.Get(DT_DBL, &roll, 8, SHOT, shot, kShotRollingShutterAttr);
  }
};

PresetStore::Entry Number(int32_t set, int32_t code, double v) { return {set, code, v, false, {}}; }

}  // namespace

PresetStore& ShotPresets() {
  if (!g_store) g_store = new PresetStore;  // kept for the rest of the run
  return *g_store;
}

std::string ShotPresetPath() {
  // A non-empty environment setting replaces the user-folder file for both loading and saving.
  if (const char* env = std::getenv("MOLTRAVE_SHOT_PRESETS"); env && *env) return env;
  return FolderFile(UserFolder());
}

void LoadShotPresets() {
  if (g_loaded) return;
  // Set before reading, so a missing file warns once rather than on every call.
  g_loaded = true;
  // The program folder's copy is read only when the user's copy cannot be; saving always goes to
  // ShotPresetPath.
  if (ShotPresets().ReadFile(ShotPresetPath().c_str())) return;
  if (ShotPresets().ReadFile(FolderFile(ProgramFolder()).c_str())) return;
  Ui().ShowMessage("Could not find shotpresets?!", "Moltrave", kMbOk | kMbIconWarning);
}

bool SaveShotPresets() { return ShotPresets().WriteFile(ShotPresetPath().c_str()); }

void ResetShotPresets() {
  delete g_store;
  g_store = nullptr;
  g_loaded = false;
}

std::vector<int32_t> ShotPresetSets() {
  std::vector<int32_t> sets;
  for (const PresetStore::Entry* e : ShotPresets().List())
    if (e->code == kCode.shot) sets.push_back(e->set);
  return sets;
}

std::vector<std::string> ShotPresetListLines() {
  std::vector<std::string> lines = {"Apply Image Format Preset"};
  for (int32_t set : ShotPresetSets()) lines.push_back(ShotPresets().Text(set, kCode.name));
  lines.push_back("Save As...");
  lines.push_back("Delete preset");
  return lines;
}

int32_t FindMatchingPreset(const SceneStore& scene, int32_t shot, int32_t* set_out) {
  const ShotFormat f(scene, shot);
  const PresetStore& s = ShotPresets();
  std::vector<int32_t> sets = ShotPresetSets();
  for (size_t i = 0; i < sets.size(); ++i) {
    int32_t set = sets[i];
    // A value missing from the preset reads as 0 and matches only a shot value near 0.
    if (std::fabs(s.Number(set, kCode.aspc) - f.aspect) < 0.001 &&
        std::fabs(s.Number(set, kCode.bkpw) - f.plate) < 0.01 &&
        std::fabs(s.Number(set, kCode.sqez) - f.squeeze) < 0.001 &&
        std::fabs(s.Number(set, kCode.frps) - f.rate) < 0.01 &&
        std::fabs(s.Number(set, kCode.roll) - f.roll) < 0.0001 &&
        std::lround(s.Number(set, kCode.itlc)) == f.interlace) {
      if (set_out) *set_out = set;
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

void ApplyShotPreset(SceneStore& scene, const ShotRuntimeTable& runtimes, int32_t shot, int32_t set) {
  const PresetStore& s = ShotPresets();
  auto put = [&](int32_t code, int32_t attr) {
    // Only the entries the preset has are written; the others keep the shot's values.
    if (const PresetStore::Entry* e = s.Find(set, code)) scene.Set(DT_DBL, &e->value, 8, SHOT, shot, attr);
  };
  put(kCode.aspc, SHOT_REFASP);
  put(kCode.bkpw, SHOT_PLATEW);
  put(kCode.sqez, SHOT_SQEZ);
  put(kCode.frps, SHOT_RATE);
  if (const PresetStore::Entry* roll = s.Find(set, kCode.roll)) {
    // A nonzero roll time turns rolling shutter on and stores the time; 0 only turns it off and
    // keeps the old time.
    int32_t enable = roll->value != 0;
    if (enable) scene.Set(DT_DBL, &roll->value, 8, SHOT, shot, kShotRollingShutterAttr);
    scene.Set(DT_INT, &enable, 4, SHOT, shot, kShotRollingEnableAttr);
  }
  if (const PresetStore::Entry* itlc = s.Find(set, kCode.itlc)) {
    int32_t mode = static_cast<int32_t>(std::lround(itlc->value));
    scene.Set(DT_INT, &mode, 4, SHOT, shot, SHOT_INTLC);
  }
  RegenAspect(scene, runtimes, shot, 0);
}

bool SaveShotPresetAs(const SceneStore& scene, int32_t shot, const char* name) {
  PresetStore& s = ShotPresets();
  int32_t set = 0;
  bool found = false;
  for (int32_t candidate : ShotPresetSets())
    if (!strcasecmp(s.Text(candidate, kCode.name).c_str(), name)) {
      if (Ui().ShowMessage("Configuration already exists, overwrite?", "Moltrave",
                           kMbOkCancel | kMbIconQuestion) != kIdOk)
        return false;
      set = candidate, found = true;
      break;
    }
  // A new set takes the first unused id from u000 to u1000.
  for (int32_t i = 0; !found && i <= 1000; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "u%03d", i);
    if (!s.Has(PackCode(id), kCode.shot)) set = PackCode(id), found = true;
  }
  if (!found) {
    Ui().ShowMessage("Too many presets, not saved", "Moltrave", kMbOk | kMbIconWarning);
    return false;
  }
  const ShotFormat f(scene, shot);
  // Replace keeps one entry per code when a set is overwritten.
  s.Replace({set, kCode.name, 0, true, name});
  s.Replace(Number(set, kCode.type, kShotType));
  s.Replace(Number(set, kCode.aspc, f.aspect));
  s.Replace(Number(set, kCode.bkpw, f.plate));
  s.Replace(Number(set, kCode.sqez, f.squeeze));
  s.Replace(Number(set, kCode.frps, f.rate));
  s.Replace(Number(set, kCode.roll, f.roll));
  s.Replace(Number(set, kCode.itlc, f.interlace));
  s.Replace(Number(set, kCode.shot, 1));
  // The result is whether the file was written; the store keeps the change either way.
  return SaveShotPresets();
}

bool DeleteMatchingShotPreset(const SceneStore& scene, int32_t shot) {
  int32_t set = 0;
  if (FindMatchingPreset(scene, shot, &set) < 0) return false;
  if (Ui().ShowMessage("Delete current preset?", "Moltrave", kMbYesNo | kMbIconQuestion) != kIdYes)
    return false;
  // Removes every entry of the set, the marker included, so the set drops out of the list.
  ShotPresets().RemoveSet(set);
  SaveShotPresets();
  return true;
}

}  // namespace molt
