// Type codes of the scene tree: the kind of a store entry and, with the same numbers, of an
// entry in a tree file. 0 to 2 are the structural kinds; 3 and above are payload types of
// datums and list elements.
#pragma once

#include <cstdint>

namespace molt {

using DatumType = int32_t;

enum : DatumType {
  DT_NUL = 0,           // nothing: an empty slot, or "any type" where an operation accepts it
  DT_NOD = 1,           // node table
  DT_LIS = 2,           // list
  DT_INT = 3,           // int32
  DT_DBL = 4,           // double
  DT_STR = 5,           // NUL-terminated text, any length
  DT_VECTOR = 6,        // 3 doubles
  DT_TRANSFORM = 7,     // 12 doubles: 3 rotation rows, then the translation row
  DT_TRACKERKEY = 8,    // int32 frame; float x, y
  DT_TRACKERHIST = 9,   // int32; 3 floats
  DT_OLDXFORMKEY = 10,  // Transform; int32; int32 key types (older files: 100 bytes)
  DT_FOVKEY = 11,       // double; int32 valid; int32 key type (older files: 12 bytes)
  DT_FACE = 12,         // int32 flags; 3 int32 vertex indices
  DT_POINT = 13,        // 2 doubles
  DT_UNUSED14 = 14,
  DT_BLIP = 15,         // 8-byte value; 4 x 32-bit; 4 x 16-bit
  DT_COARSECOEF = 16,   // int32; 4 unused bytes; 20 doubles (older files: 164 bytes)
  DT_ROTOKEY = 17,      // int32 is-key; float x, y
  DT_ENABLEKEY = 18,    // int32: frame in the low 31 bits, enable in the top bit
  DT_INDIVIDKEY = 19,   // int32 flags; 3 floats
  DT_PRELEVELKEY = 20,  // int32 frame; 4 unused bytes; 3 doubles
  DT_PREROIKEY = 21,    // int32 frame; 4 unused bytes; 4 doubles
  DT_CHAR = 22,         // one byte
  DT_AREALMAP = 23,     // 109 32-bit words, then 1136 bytes
  DT_GENKEY = 24,       // 3 doubles; int32 frame; int32 type
  DT_KEYSELECT = 25,    // int32 words, any number
  DT_INTARRAY = 26,     // int32 words, any number
  DT_TEXTURE = 27,      // bytes, any number
  DT_TEXALPHA = 28,     // 32-bit words, any number
  DT_VTXTRKLINK = 29,   // int32 shot, vertex, tracker
  DT_STROKEHDR = 30,    // 16 32-bit words
  DT_TRIPLELINK = 31,   // 5 int32 (tracker, shot, 3 vertices); 3 floats
  DT_LONGID = 32,       // int64
  DT_FVECTOR = 33,      // 3 floats
  DT_FLOAT = 34,        // float
  DT_HEXKEY = 35,       // 6 doubles; int32 value state; int32 key types
  DT_LAST_KNOWN = DT_HEXKEY,
};

// Payload size in bytes of one datum or list element of a fixed-size type; 0 for the
// structural kinds, the unused code, the types of any length and codes beyond the last known.
constexpr int32_t DatumFixedSize(DatumType type) {
  constexpr int32_t kSizes[DT_LAST_KNOWN + 1] = {
      0,  0,  0, 4,  8,   0,  24, 96, 12, 16, 104, 16,    // 0 to 11
      16, 16, 0, 32, 168, 12, 4,  16, 32, 40, 1,   1572,  // 12 to 23
      32, 0,  0, 0,  0,   12, 64, 32, 8,  12, 4,   56,    // 24 to 35
  };
  return type >= 0 && type <= DT_LAST_KNOWN ? kSizes[type] : 0;
}

}  // namespace molt
