/*
 * Decodes, counts, searches and slices UTF-8 text by characters rather than bytes. Utf8DecodeChar
 * accepts only the shortest form of code points up to U+10FFFF outside the surrogates. Any other
 * byte counts as one character of its own and is stored in code-point lists as kUtf8ByteEscape
 * plus the byte. CodePointsToUtf8 turns those escapes back into the raw bytes, so decoding and
 * encoding give the same text. CharCursor walks the text the same way, so counts and search
 * results are character indices.
 */
#include "script/utf8_text.h"

#include <cstring>

namespace molt {
namespace {

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Walks a text character by character.
class CharCursor {
 public:
  explicit CharCursor(const char* text) : p_(text) {}
  bool AtEnd() const { return *p_ == 0; }
  const char* Position() const { return p_; }
  // Decodes the character at the cursor and moves past it.
  int32_t Next() {
    int32_t length;
    int32_t code = Utf8DecodeChar(p_, &length);
    // Escaped as in Utf8ToCodePoints, so the cursor steps over an invalid byte on its own.
    if (code < 0) code = kUtf8ByteEscape + static_cast<unsigned char>(*p_);
    p_ += length;
    return code;
  }

 private:
  const char* p_;
};

}  // namespace

int32_t Utf8DecodeChar(const char* text, int32_t* length) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  unsigned char b = s[0];
  *length = 1;
  int n;
  int32_t code, min;
  if (b < 0x80) return b;
  // Lead bytes 0xC0 and 0xC1 could only start overlong forms, and 0xF5 and above only values past
  // U+10FFFF, so they fail at once.
  if (b >= 0xC2 && b <= 0xDF) {
    n = 1, code = b & 0x1F, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 2, code = b & 0x0F, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 3, code = b & 0x07, min = 0x10000;
  } else {
    return -1;
  }
  // Stops at the first byte that is not a continuation, a NUL included.
  for (int i = 1; i <= n; ++i) {
    // A NUL fails this test, so decoding never reads past the terminator. On every failure length
    // stays 1.
    if (!IsContinuation(s[i])) return -1;
    code = (code << 6) | (s[i] & 0x3F);
  }
  // Example: E0 9F BF decodes to 0x7FF, which is below min 0x800, so it is rejected as overlong.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return -1;
  *length = n + 1;
  return code;
}

int32_t Utf8ToCodePoints(const char* text, Tab<int32_t>* codes) {
  codes->Clear();
  int32_t invalid = 0;
  for (const char* p = text; *p;) {
    int32_t length;
    int32_t code = Utf8DecodeChar(p, &length);
    if (code < 0) {
      code = kUtf8ByteEscape + static_cast<unsigned char>(*p);
      ++invalid;
    }
    codes->Append(code);
    p += length;
  }
  return invalid;
}

int32_t CodePointsToUtf8(const Tab<int32_t>& codes, StringBuf* out) {
  out->Clear();
  int32_t escapes = 0;
  for (int32_t code : codes) {
    // Escaped bytes are written back raw and counted, which restores invalid input exactly.
    if (code > kUtf8ByteEscape && code <= kUtf8ByteEscape + 0xFF) {
      out->AppendChar(code - kUtf8ByteEscape);
      ++escapes;
    } else {
      out->AppendUtf8(code);  // drops what is not a character
    }
  }
  return escapes;
}

int32_t Utf8CharCount(const char* text) {
  int32_t count = 0;
  for (CharCursor c(text); !c.AtEnd(); c.Next()) ++count;
  return count;
}

int32_t Utf8FindFirst(const char* text, const char* part) {
  size_t n = std::strlen(part);
  // An empty part is never found.
  if (n == 0) return -1;
  int32_t index = 0;
  for (CharCursor c(text); !c.AtEnd(); c.Next(), ++index) {
    // Matches are tried only at character starts, so a byte inside a multi-byte character never
    // matches.
    if (std::strncmp(c.Position(), part, n) == 0) return index;
  }
  return -1;
}

int32_t Utf8FindLast(const char* text, const char* part) {
  size_t n = std::strlen(part);
  if (n == 0) return -1;
  int32_t found = -1, index = 0;
  for (CharCursor c(text); !c.AtEnd(); c.Next(), ++index) {
    if (std::strncmp(c.Position(), part, n) == 0) found = index;
  }
  return found;
}

void Utf8Substring(StringBuf* out, const char* text, int32_t start, int32_t count) {
  Tab<int32_t> codes;
  Utf8ToCodePoints(text, &codes);
  int32_t total = codes.Count();
  // A negative start counts from the end: -2 on a 5-character text begins at 3. A start before the
  // beginning is clamped to 0.
  if (start < 0) {
    start += total;
    if (start < 0) start = 0;
  }
  if (start > total) start = total;
  int32_t keep = total - start;
  // A negative count keeps everything to the end of the text.
  if (count >= 0 && count < keep) keep = count;
  codes.Remove(0, start);
  codes.SetCount(keep);
  CodePointsToUtf8(codes, out);
}

}  // namespace molt
