// The remembered defaults of the writers' options: one value per writer type, shared by every
// writer of that type made later in the process. Writers on worker threads read them while
// the settings question or the sticky-settings restore changes them, so they are kept under a
// lock. Types: "dpx", "sgi", "tga", "tif" (flags, 1 at start), "jpg" (quality, 85 at start);
// the EXR writer keeps its own (its compression text and level).
#pragma once

#include <cstdint>

namespace molt {

// The type's default; 0 for a type without one.
int32_t WriterDefault(const char* type);
// Sets the type's default; ignored for a type without one.
void SetWriterDefault(const char* type, int32_t value);
// Puts every default back to its value at start (tests).
void ResetWriterDefaults();

}  // namespace molt
