// Whole-file helpers: size, last-write time and contents of a file by its path. Failures are
// reported only through the results (0, false, null); nothing is shown to the user.
#pragma once

#include <cstdint>

namespace molt {

// The file's size in bytes; 0 when it cannot be opened for reading or is not a regular file.
int64_t GetFileSize64(const char* path);

// Sets *file_time to the file's last-write time as a Windows file time (100-nanosecond ticks
// since 1601-01-01 UTC), the form times are stored and compared in. Zeroes it first; false
// when the file cannot be opened for reading or is not a regular file.
bool GetFileWriteTime(const char* path, uint64_t* file_time);

// The file's bytes in a new buffer from malloc (the caller frees it), without a terminator;
// *size (when given) receives their count. Null when the file cannot be opened, is empty or
// cannot be read completely. Use *size rather than an earlier GetFileSize64: the file may have
// changed in between.
char* ReadWholeFile(const char* path, int64_t* size = nullptr);

// The same with one extra NUL byte after the contents (not counted in *size), for texts.
char* ReadTextFile(const char* path, int64_t* size = nullptr);

}  // namespace molt
