// Timing matching when a shot's footage is replaced: the old and the new footage are compared
// by the file numbers of their frames or by the timecode of their first frames, and a time
// shift of the shot's animation with a new frame range is proposed to the user. The proposal
// is worked out apart from the scene (ProposeShotTiming); ApplyShotTiming previews it on the
// shot inside an undo hold, asks, and keeps or undoes it.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/string_buf.h"
#include "scene/scene_store.h"

namespace molt {

class ShotRuntimeTable;

// The timecode text as a frame count at the rate (rounded to whole frames per second): three
// equal separators are non-drop timecode, any other mix drop-frame (2 labels a minute dropped
// at 30 fps, 4 at 60, except every tenth minute). -1 when it does not scan as seven fields or
// counts below zero (a '-' in front makes the count negative).
int32_t TimecodeToFrames(const char* timecode, double rate);

// The timing summary of a shot.
struct ShotTiming {
  bool numbered = false;     // the footage is a numbered sequence
  int32_t firstNumber = 0;   // number shown for frame 0
  int32_t start = 0, end = 0;
  int32_t frameCount = 0;
  double rate = 24;
  StringBuf timecode;        // of frame 0; empty when absent or unusable
  int32_t timecodeFrames = 0;

  // Fills the summary of an open shot; reading frame 0 blocks on its fetcher.
  void Collect(SceneStore& scene, ShotRuntimeTable& runtimes, int32_t shot);
  // Sets the timecode and its frame count (empties it when unusable).
  void SetTimecode(const char* text);
};

struct ShotTimingProposal {
  // 0: nothing to do (not applicable, no overlap); 1: adjust, then the settings dialog;
  // 2: adjust (or nothing to adjust), the settings dialog may be skipped.
  int32_t result = 0;
  bool ask = false;        // a proposal to put to the user
  bool warn = false;       // the footages do not overlap: `text` is a warning
  int32_t shift = 0;       // frames the animation moves
  int32_t start = 0, end = 0;
  std::string text;
};

ShotTimingProposal ProposeShotTiming(const ShotTiming& before, const ShotTiming& after,
                                     bool match_frame_numbers, bool use_timecodes);

// Shifts a shot and everything keyed on it by n frames (the scene document installs it);
// without one, only the frame range is set.
using TimeShiftShotFn = void (*)(SceneStore& scene, int32_t shot, int32_t frames);
void SetTimeShiftShotHook(TimeShiftShotFn hook);
// Shifts through the hook (nothing without one).
void TimeShiftShot(SceneStore& scene, int32_t shot, int32_t frames);

// Shows the warning, or previews the proposal on the shot and asks; OK keeps it as the undo
// unit "Timing adjustments" and returns its result, Cancel undoes it, stores the proposed shift
// in *proposed_shift and returns 0. `current_frame` is moved to the frame to show.
int32_t ApplyShotTiming(SceneStore& scene, int32_t shot, const ShotTimingProposal& proposal,
                        const ShotTiming& before, bool use_timecodes, int32_t* current_frame,
                        int32_t* proposed_shift);

}  // namespace molt
