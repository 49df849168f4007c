// UTF-8 text routines: decoding, counting, searching and cutting texts by characters.
//
// Invalid UTF-8 is never an error: every byte that does not belong to a valid sequence
// stays in the text and counts as one character, so a text that is not UTF-8 at all (such as
// Windows-1252) passes through unharmed. Only shortest forms are valid, no surrogates,
// nothing above U+10FFFF. A zero byte ends every text.
//
// Decoded into code points, an invalid byte b (0x80-0xFF) becomes the escape 0xDC00 + b;
// encoding turns every code point 0xDC01-0xDCFF back into its single byte. Valid UTF-8 never
// decodes to those values, so cutting a text by characters keeps its invalid bytes.
#pragma once

#include <cstdint>

#include "foundation/string_buf.h"
#include "foundation/tab.h"

namespace molt {

inline constexpr int32_t kUtf8ByteEscape = 0xDC00;

// The code point of the sequence at text and its length in bytes; -1 and length 1 for an
// invalid byte. Reads no further than the first byte that does not fit, so never past a NUL.
int32_t Utf8DecodeChar(const char* text, int32_t* length);

// Empties codes, then appends one entry per character (invalid bytes as escapes). Returns the
// number of invalid bytes.
int32_t Utf8ToCodePoints(const char* text, Tab<int32_t>* codes);

// Empties out, then appends each entry: escapes as their byte, code points below U+D800 or
// from U+E000 to U+10FFFF as UTF-8; anything else (other surrogates, negatives, values beyond
// U+10FFFF, and 0 and 0xDC00, which would be a NUL inside the text) is dropped. Returns the
// number of escape bytes written.
int32_t CodePointsToUtf8(const Tab<int32_t>& codes, StringBuf* out);

// The number of characters, each invalid byte counting as one.
int32_t Utf8CharCount(const char* text);

// The character position (from 0) of the first or last character boundary at which the whole
// part matches byte for byte; -1 when there is none or the part is empty.
int32_t Utf8FindFirst(const char* text, const char* part);
int32_t Utf8FindLast(const char* text, const char* part);

// Sets out to at most count characters of text from character start (all the rest when count
// is negative). A negative start counts from the end (at least 0); a start beyond the end
// gives the empty text.
void Utf8Substring(StringBuf* out, const char* text, int32_t start, int32_t count);

}  // namespace molt
