// Conversions between UTF-8 and single-byte or legacy code pages.
#pragma once

#include <cstdint>

#include "foundation/char_map.h"

namespace molt {

inline constexpr int kCodePage1252 = 1252;

// A new UTF-8 text (from malloc; the caller frees it) for a text in a Windows code page. A
// text without a byte of 0x80 or above is copied unchanged. Code page 1252 is built in (its
// five undefined bytes become the control characters of the same number); other code pages
// go through the C library's converters as "CP<n>", bytes they cannot map becoming U+FFFD;
// for an unknown code page the result is an unchanged copy.
char* ToUtf8FromCodePage(const char* text, int code_page);

// A new single-byte text (from malloc) for a UTF-8 text, through a table sorted by code point
// (such as Utf8To1252Table or the font's map). Bytes below 0x80 are copied; a character found
// in the table gives its replacement text, one not found gives the byte 0x95 (the Windows-1252
// bullet); an invalid byte gives 0x95 alone.
char* FromUtf8ByTable(const char* text, const CharMapEntry* table, int32_t rows);

}  // namespace molt
