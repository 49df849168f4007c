/*
 * Decomposes UTF-8 text one character at a time. Hangul syllables are split by arithmetic, and
 * other characters go through the sorted canonical table. Every character that comes out then goes
 * through the ligature table. The result is collected in a std::string and copied into a malloc'ed
 * buffer for the caller. Invalid bytes are copied through unchanged, one byte per step.
 */
#include "script/decompose.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/string_buf.h"
#include "script/decompose_tables.h"
#include "script/utf8_text.h"

namespace molt {
namespace {

// Hangul syllables decompose by formula into a leading consonant, a vowel and an optional
// trailing consonant.
constexpr int32_t kHangulBase = 0xAC00, kHangulCount = 11172;
constexpr int32_t kLeadBase = 0x1100, kVowelBase = 0x1161, kTrailBase = 0x11A7;
constexpr int32_t kVowelCount = 21, kTrailCount = 28;

void AppendCode(int32_t code, std::string* out) {
  StringBuf one;
  one.AppendUtf8(code);
  out->append(one.Text(), one.Length());
}

// Binary search over rows sorted by code, as the generated tables are. It returns null when count
// is 0 or the code is absent.
const DecompositionRow* Find(const DecompositionRow* rows, int32_t count, int32_t code) {
  int32_t lo = 0, hi = count - 1;
  while (lo <= hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (rows[mid].code == code) return &rows[mid];
    if (rows[mid].code < code) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return nullptr;
}

// Appends a character that decomposition produced, its ligature expanded.
void AppendExpanded(int32_t code, std::string* out) {
  if (const DecompositionRow* row = Find(kLigatureExpansions, kLigatureExpansionCount, code)) {
    *out += row->utf8;
  } else {
    AppendCode(code, out);
  }
}

void AppendDecomposed(int32_t code, std::string* out) {
  int32_t s = code - kHangulBase;
  if (s >= 0 && s < kHangulCount) {
    // Example: U+AC01 gives s = 1, so lead is 0x1100 + 1/588 = 0x1100, vowel is 0x1161 +
    // (1%588)/28 = 0x1161, and trail is 0x11A7 + 1 = 0x11A8.
    AppendExpanded(kLeadBase + s / (kVowelCount * kTrailCount), out);
    AppendExpanded(kVowelBase + (s % (kVowelCount * kTrailCount)) / kTrailCount, out);
    // A remainder of 0 means no trailing consonant, as for U+AC00.
    if (s % kTrailCount) AppendExpanded(kTrailBase + s % kTrailCount, out);
    return;
  }
  const DecompositionRow* row =
      Find(kCanonicalDecompositions, kCanonicalDecompositionCount, code);
  if (!row) {
    AppendExpanded(code, out);
    return;
  }
  // Each part of the decomposition is expanded again as a ligature, which is how U+01E2 becomes
  // "AE" followed by a combining macron.
  for (const char* p = row->utf8; *p;) {
    int32_t length;
    int32_t part = Utf8DecodeChar(p, &length);
    AppendExpanded(part, out);
    p += length;
  }
}

}  // namespace

char* DecomposeUtf8(const char* text) {
  std::string out;
  for (const char* p = text; *p;) {
    int32_t length;
    int32_t code = Utf8DecodeChar(p, &length);
    // On failure Utf8DecodeChar reports a length of 1, so the walk steps over exactly one bad
    // byte.
    if (code < 0) {
      out += *p;  // an invalid byte stays as it was
    } else {
      AppendDecomposed(code, &out);
    }
    p += length;
  }
  char* result = static_cast<char*>(std::malloc(out.size() + 1));
  // Copies out.size() + 1 bytes so the terminating NUL from c_str comes along.
  std::memcpy(result, out.c_str(), out.size() + 1);
  return result;
}

}  // namespace molt
