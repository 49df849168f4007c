// Adding the second eye of a stereo pair: a new camera whose shot copies every setting of the
// left eye's shot (keeping its own roto splines) on the right eye's footage.
#pragma once

#include <cstdint>

#include "foundation/string_buf.h"

namespace molt {

class SceneDocument;

// The right eye for left shot `left`: on `name` when given (the left shot is then marked as
// the left eye), else on a file the user chooses for a shot already marked as the left eye.
// 1 done (*right = the new shot), -1 cancelled, refused or failed. Writes the scene without an
// undo unit of its own: the caller holds one open (or suppresses undo).
int32_t AddStereoShot(SceneDocument& doc, int32_t left, int32_t* right, StringBuf* name);

}  // namespace molt
