// OutputSpec: what a caller asks of a writer (movie or image sequence): the file, the frame
// size and rate, which planes it wants (colour, depth, alpha) and the writer's settings text.
// CanWrite, CanWriteAlpha and Open read it; the writer keeps what it needs from it at Open.
#pragma once

#include <cstdint>

#include "foundation/string_buf.h"

namespace molt {

struct OutputSpec {
  // Output file; for an image sequence the first frame's name, whose number before the
  // extension is the first frame number.
  StringBuf path;
  double frameRate = 0;      // frames per second (movie writers)
  int32_t wantColour = 1;    // colour output requested
  int32_t wantDepth = 0;     // depth planes arrive through WriteFloatMask
  int32_t wantAlpha = 0;     // any non-zero value asks for alpha
  StringBuf settings;        // the writer's settings text ("tga: 1", "none", ...)
  int32_t width = 0;
  int32_t height = 0;
  double pixelAspect = 1.0;  // 1 for square pixels
  int32_t shotIndex = -1;    // shot the output belongs to, -1 for none

  // Fields that only the callers that fill the record use; no writer reads them.
  int32_t callerFlags[4] = {0, 0, 0, 0};
  void* document = nullptr;
  void* window = nullptr;
  void* cursor = nullptr;
  StringBuf callerText1;
  StringBuf callerText2;
};

}  // namespace molt
