// The state of the user interface that travels with a scene: the document's tool and display
// settings in the main window's settings store (command 40002), the sticky settings, and the
// placement of the assistant program's window (the store of command 40526).
//
// A loaded scene never starts a program: the assistant placement it carries is only recorded
// (and sent to an assistant that is already connected), so a scene file cannot launch the
// assistant nor hand a PIN to a command line.
#pragma once

#include <cstdint>

namespace molt {

class SceneDocument;

inline constexpr int32_t kAssistantCommand = 40526;

// The process-wide placement of the assistant's window; state -1 means it is not running.
struct AssistantPlacement {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t state = -1;
};
AssistantPlacement& TheAssistantPlacement();

// Writes the document's entries into the main window's settings store (re-started first), the
// sticky settings, and the assistant's placement.
void SaveUiState(SceneDocument& doc);
// Reads them back; a missing entry leaves its member as it is, and bit 0x2 of view_flags always
// keeps its current value.
void LoadUiState(SceneDocument& doc);

}  // namespace molt
