// Character maps: tables from Unicode code points to the byte texts of a single-byte font or
// code page, sorted by code point. The bitmap font of the views turns UTF-8 text into its
// glyph codes with one: the map read from the font's map file, or the built-in Windows-1252
// table when none was read.
#pragma once

#include <cstdint>

namespace molt {

struct CharMapEntry {
  int32_t code;       // a Unicode code point
  const char* bytes;  // NUL-terminated replacement bytes
};

// Reads a character map file into the process-wide font map (appending to what earlier loads
// read) and sorts it by code point. Each line holds a hexadecimal code point, white space and
// a string of hexadecimal digit pairs, one per byte (pairs of 00 add nothing); a UTF-8
// byte-order mark at the start is skipped, lines that do not hold both items are skipped.
// Returns the map's entry count, 0 when the file cannot be opened. Call it at start-up, before
// any drawing uses FontCharMap.
int32_t ReadCharMap(const char* path);

// The map the bitmap font uses: the loaded map when a map file was read, else the built-in
// Utf8To1252Table. Sets *rows to its row count.
const CharMapEntry* FontCharMap(int32_t* rows);

// Forgets the loaded map (tests only; loaded entries are otherwise kept for the whole run).
void ClearCharMapForTest();

}  // namespace molt
