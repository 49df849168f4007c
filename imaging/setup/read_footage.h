// Shot set-up: turning a footage file into a shot. ReadFootage opens the footage, reads its
// first frame and, when asked, writes the shot's attributes from what the reader reports
// (range, rate, aspect, with the one-time questions about non-square pixels and 2:1 footage);
// SetShotImageFile chooses a file (through the user-interface services) and sets a shot up on
// it as one undo unit. The settings dialog is the UI toolkit's; EditShot runs it through a
// hook, and without one the settings are accepted as they are.
#pragma once

#include <cstdint>

#include "foundation/string_buf.h"
#include "scene/scene_store.h"

namespace molt {

class ShotRuntimeTable;

struct ShotSetupState {
  int32_t full = 1;
  StringBuf name{"Unknown"};
  int32_t depth = -1;
  int32_t bytesPerFrame = 0;
  int32_t alphaBytesPerFrame = 0;
  int32_t frameCount = 0;
  int32_t sourceWidth = 0, sourceHeight = 0;
  int32_t workWidth = 0, workHeight = 0;
  int32_t aspectWidth = 0, aspectHeight = 0;
  double oldAspect = 0;
  double units = 1;
  int32_t timeShiftEnabled = 0;
  int32_t timeShift = 0;
  SceneStore* scene = nullptr;
  ShotRuntimeTable* runtimes = nullptr;
  int32_t shot = -1;
  int32_t fieldsPerFrame = 1;

  ShotSetupState(SceneStore& s, ShotRuntimeTable& r, int32_t shot_index);
};

bool ReadFootage(ShotSetupState& state, bool initialise);

// Sets the shot up on the named file, or on one the user chooses when the name is empty
// (shot -1: only chooses into *name). 1 done, 0 cancelled or failed (the scene unchanged).
int32_t SetShotImageFile(SceneStore& scene, ShotRuntimeTable& runtimes, int32_t shot, StringBuf* name,
                         bool no_dialog);

// The File/Open choice: 0 cancelled or abandoned, 1 an image or movie file accepted, 2 a scene
// file (".mtz"), 3 a ".wdl" file.
int32_t ChooseSceneOrImageFile(StringBuf* name);

// The shot settings dialog over a set-up: 0 cancelled, 1 accepted.
using ShotSettingsDialogFn = int32_t (*)(ShotSetupState& state);
void SetShotSettingsDialog(ShotSettingsDialogFn dialog);

// Runs the settings dialog over the shot; with change_images it first asks for new footage
// and matches the timing of the old and new footage.
bool EditShot(SceneStore& scene, ShotRuntimeTable& runtimes, int32_t shot, bool change_images,
              bool full_dialog);

}  // namespace molt
