// Reading colour-map files into a ColorLut. A reader that finds the file damaged fails and
// leaves the text of the warning to show in *error ("Error in colormap information file '%s'
// line %d" and its kin); the caller shows it, outside any lock. Missing or unreadable files and
// unknown extensions fail with an empty *error: nothing is said about them.
#pragma once

#include <cstdio>

#include "foundation/string_buf.h"
#include "foundation/tab.h"
#include "mediaio/luts/color_lut.h"

namespace molt {

// The file's table with no references taken, or null. The key is the file's name without
// folder and extension (or a ".cube" title), or the whole path when key_from_path.
ColorLut* LoadColorLut(const char* path, bool key_from_path, StringBuf* error);

// The readers, by extension: ".cube" and ".1dlut"; ".3dl"; ".csp"; ".ilut" and ".olut".
bool ReadCubeLut(ColorLut* table, std::FILE* file, const char* path, StringBuf* error);
bool Read3dlLut(ColorLut* table, std::FILE* file, const char* path, StringBuf* error);
bool ReadCspLut(ColorLut* table, std::FILE* file, const char* path, StringBuf* error);
bool ReadCurveTableLut(ColorLut* table, std::FILE* file, const char* path, bool is_output,
                       StringBuf* error);

// The numbers of one ".csp" line: true when it held exactly `expected` numbers.
bool ParseCspValues(const char* line, int32_t expected, Tab<double>* values);

// The name part of a path: after the last '/' or '\' (and a drive "X:"), and its extension,
// which is empty when none follows the last '.' or only digits do.
void SplitLutName(const char* path, StringBuf* base, StringBuf* extension);

// Shared by the readers: the syntax-error text for a line.
void LutSyntaxError(const char* path, int32_t line, StringBuf* error);

}  // namespace molt
