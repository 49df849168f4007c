// Importers of plain-text 3-D positions: extra points, and the seed positions of trackers by
// name. Positions in the file are in the scene's axis convention (SCENE_AXES) and are stored in
// the internal one. Both run inside the caller's undo unit ("Points Import", "Tracker Location
// Import"); a file that cannot be opened imports nothing.
#pragma once

#include <cstdint>

#include "foundation/vector.h"

namespace molt {

class SceneDocument;

// A file position in the internal axes: (x, y, z) for axes 0, (x, -z, y) for 1, (x, z, y) for
// 2. Another axes value is a failed check and gives the position unchanged.
Vector ImportedPosition(int32_t axes, double x, double y, double z);

// Lines "name x y z", "x y z name" (the rest of the line, spaces included) or "x y z" (named
// Helper01, Helper02, ... after the first free number). Returns the number of points made.
int32_t ImportExtraPoints(SceneDocument& doc, const char* path);

// Lines "x y z name" or "name x y z": the tracker of that name (any case, the first in row
// order) gets the position as its seed and is selected; a name no tracker carries makes a new
// tracker on the active object. Returns the number of lines used.
int32_t ImportTrackerLocations(SceneDocument& doc, const char* path);

}  // namespace molt
