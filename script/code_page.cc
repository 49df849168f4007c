#include "script/code_page.h"

#include <errno.h>
#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/string_buf.h"
#include "script/utf8_text.h"

namespace molt {
namespace {

constexpr int32_t kReplacementChar = 0xFFFD;
constexpr char kBullet1252 = '\x95';

// Code points of the Windows-1252 bytes 0x80-0x9F; the five bytes the code page leaves
// undefined map to the control characters of the same number. Bytes 0xA0-0xFF are Latin-1.
constexpr uint16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char* Copy(const char* text, size_t n) {
  char* out = static_cast<char*>(std::malloc(n + 1));
  std::memcpy(out, text, n);
  out[n] = 0;
  return out;
}

char* Release(const std::string& text) { return Copy(text.data(), text.size()); }

// Results are built in std::string, which grows geometrically whatever the text's length.
void AppendUtf8(int32_t code, std::string* out) {
  StringBuf one;
  one.AppendUtf8(code);
  out->append(one.Text(), one.Length());
}

char* From1252(const char* text) {
  std::string out;
  for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    AppendUtf8(*p >= 0x80 && *p < 0xA0 ? kHigh1252[*p - 0x80] : *p, &out);
  }
  return Release(out);
}

// Through iconv; null when the C library does not know the code page.
char* FromIconv(const char* text, int code_page) {
  char name[24];
  std::snprintf(name, sizeof name, "CP%d", code_page);
  iconv_t cd = iconv_open("UTF-8", name);
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  std::string out;
  size_t in_left = std::strlen(text);
  char* in = const_cast<char*>(text);
  char chunk[256];
  for (bool flushed = false; !flushed;) {
    char* dst = chunk;
    size_t dst_left = sizeof chunk;
    // With no input left, one more call flushes whatever the converter holds back.
    flushed = in_left == 0;
    size_t r = flushed ? iconv(cd, nullptr, nullptr, &dst, &dst_left)
                       : iconv(cd, &in, &in_left, &dst, &dst_left);
    int err = errno;
    out.append(chunk, dst - chunk);
    if (r != static_cast<size_t>(-1) || flushed) continue;
    if (err == E2BIG) continue;
    // A byte the code page does not define (EILSEQ) or a sequence cut off at the end
    // (EINVAL): one replacement character for the byte, then go on after it.
    AppendUtf8(kReplacementChar, &out);
    ++in;
    --in_left;
  }
  iconv_close(cd);
  return Release(out);
}

int Compare(const void* key, const void* row) {
  int32_t a = *static_cast<const int32_t*>(key);
  int32_t b = static_cast<const CharMapEntry*>(row)->code;
  return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

char* ToUtf8FromCodePage(const char* text, int code_page) {
  size_t n = std::strlen(text);
  bool ascii = true;
  for (size_t i = 0; i < n && ascii; ++i) ascii = static_cast<unsigned char>(text[i]) < 0x80;
  if (ascii) return Copy(text, n);
  if (code_page == kCodePage1252) return From1252(text);
  char* converted = FromIconv(text, code_page);
  return converted ? converted : Copy(text, n);
}

char* FromUtf8ByTable(const char* text, const CharMapEntry* table, int32_t rows) {
  std::string out;
  for (const char* p = text; *p;) {
    if (static_cast<unsigned char>(*p) < 0x80) {
      out += *p++;
      continue;
    }
    int32_t length;
    int32_t code = Utf8DecodeChar(p, &length);
    p += length;
    const void* row =
        code < 0 ? nullptr : std::bsearch(&code, table, rows, sizeof(CharMapEntry), Compare);
    if (row) {
      out += static_cast<const CharMapEntry*>(row)->bytes;
    } else {
      out += kBullet1252;
    }
  }
  return Release(out);
}

}  // namespace molt
