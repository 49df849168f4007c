// The generated tables behind DecomposeUtf8 (script/tools/gen_decompose_tables.py), sorted by
// code point.
#pragma once

#include <cstdint>

namespace molt {

struct DecompositionRow {
  int32_t code;
  const char* utf8;  // what the character becomes
};

// Canonical decompositions of single characters (Hangul syllables excepted).
extern const DecompositionRow kCanonicalDecompositions[];
extern const int32_t kCanonicalDecompositionCount;

// Ligatures and the letters they expand to.
extern const DecompositionRow kLigatureExpansions[];
extern const int32_t kLigatureExpansionCount;

}  // namespace molt
