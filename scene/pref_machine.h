// What the preference defaults and the cached preference values take from the machine and the
// build: the primary screen's width, the total physical memory and the program's build number.
// The shell sets the screen width at start-up (the portable core cannot see the display).
#pragma once

#include <cstdint>

namespace molt {

// The build number of this release; ten times it seeds preference 477.
inline constexpr int32_t kProgramBuildNumber = 1056;

// The primary screen's width in pixels; 1920 until the shell sets it.
int32_t PrimaryScreenWidth();
void SetPrimaryScreenWidth(int32_t pixels);

// Total physical memory in bytes, as the system reports it, unless an override was set (a
// positive value; 0 removes the override).
int64_t PhysicalMemoryBytes();
void SetPhysicalMemoryOverride(int64_t bytes);

}  // namespace molt
