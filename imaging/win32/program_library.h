// Loading a library that lies in the program folder, as the reader and writer factories load
// the media-framework reader libraries by name. Only the program folder is searched, so that
// a library of the same name elsewhere on the search path is never picked up.
#pragma once

#include <windows.h>

namespace molt {

// The library `file_name` of the program folder (the folder, a separator unless it already
// ends in one, then the name), or null when it cannot be loaded.
HMODULE LoadProgramLibrary(const char* file_name);

}  // namespace molt
