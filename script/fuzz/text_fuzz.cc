// libFuzzer target for the UTF-8 and code-page routines, on any bytes (valid UTF-8 or not):
// - decoding to code points and encoding back gives the text unchanged, and counts agree;
// - a substring by characters is the same slice of the code points, for any start and count;
// - the searches find a part at a character where the text holds it;
// - code page 1252 to UTF-8 gives valid UTF-8, and the table takes it back to the same bytes;
//   the converter's code pages give valid UTF-8 too;
// - decomposition keeps valid UTF-8 valid;
// - StringBuf substrings stay inside their source for any position and count.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/fuzz/fuzz_ui.h"
#include "foundation/string_buf.h"
#include "foundation/utf8_1252_table.h"
#include "script/code_page.h"
#include "script/decompose.h"
#include "script/utf8_text.h"

namespace molt {
namespace {

[[noreturn]] void Fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "%s (%zu bytes)\n", what, text.size());
  std::abort();
}

bool IsValidUtf8(const char* text) {
  Tab<int32_t> codes;
  return Utf8ToCodePoints(text, &codes) == 0;
}

// Takes a malloc'ed result.
std::string Take(char* text) {
  std::string out = text ? text : "";
  std::free(text);
  return out;
}

int32_t ReadInt(const uint8_t* bytes) {
  uint32_t v;
  std::memcpy(&v, bytes, 4);
  return static_cast<int32_t>(v);
}

void CheckCodePoints(const std::string& text) {
  Tab<int32_t> codes;
  Utf8ToCodePoints(text.c_str(), &codes);
  StringBuf back;
  CodePointsToUtf8(codes, &back);
  if (text != back.Text()) Fail("code points do not give the text back", text);
  if (Utf8CharCount(text.c_str()) != codes.Count()) Fail("character counts differ", text);
}

void CheckSubstring(const std::string& text, int32_t start, int32_t count) {
  Tab<int32_t> codes;
  Utf8ToCodePoints(text.c_str(), &codes);
  const int32_t total = codes.Count();
  int64_t from = start < 0 ? std::max<int64_t>(0, int64_t{start} + total) : start;
  if (from > total) from = total;
  int64_t keep = total - from;
  if (count >= 0 && count < keep) keep = count;
  Tab<int32_t> slice;
  for (int64_t i = from; i < from + keep; ++i) slice.Append(codes[static_cast<int32_t>(i)]);
  StringBuf expect, got;
  CodePointsToUtf8(slice, &expect);
  Utf8Substring(&got, text.c_str(), start, count);
  if (!(got == expect.Text())) Fail("a substring is not its slice of characters", text);

  // The searches find that slice where it is, or earlier (first) or later (last).
  if (keep > 0) {
    const int32_t first = Utf8FindFirst(text.c_str(), got.Text());
    const int32_t last = Utf8FindLast(text.c_str(), got.Text());
    if (first < 0 || first > from || last < from || last < first)
      Fail("a search misses a part the text holds", text);
  }

  StringBuf mid;
  mid.AssignTextMid(text.c_str(), start, count);
  if (mid.Length() > static_cast<int32_t>(text.size())) Fail("a byte substring grew", text);
}

void CheckCodePages(const std::string& text, uint8_t selector) {
  const std::string utf8 = Take(ToUtf8FromCodePage(text.c_str(), kCodePage1252));
  if (!IsValidUtf8(utf8.c_str())) Fail("code page 1252 gave invalid UTF-8", text);
  const std::string back =
      Take(FromUtf8ByTable(utf8.c_str(), Utf8To1252Table, kUtf8To1252Rows));
  if (back != text) Fail("code page 1252 does not come back through the table", text);
  // Any UTF-8 at all goes through the table without harm.
  Take(FromUtf8ByTable(text.c_str(), Utf8To1252Table, kUtf8To1252Rows));

  static const int kConverted[] = {437, 932, 1251, 1253, 936, 949};
  const int page = kConverted[selector % (sizeof kConverted / sizeof kConverted[0])];
  const std::string converted = Take(ToUtf8FromCodePage(text.c_str(), page));
  if (!IsValidUtf8(converted.c_str())) Fail("a code page gave invalid UTF-8", text);
}

}  // namespace
}  // namespace molt

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace molt;
  static FuzzUi ui;  // a failed check ends the run
  static ScopedUi scope(&ui);
  // Nine leading bytes choose a start, a count and a code page; the rest is the text, up to its
  // first NUL as every routine reads it.
  if (size < 9) return 0;
  const int32_t start = ReadInt(data);
  const int32_t count = ReadInt(data + 4);
  const uint8_t selector = data[8];
  const std::string bytes(reinterpret_cast<const char*>(data + 9), size - 9);
  const std::string text(bytes.c_str());

  CheckCodePoints(text);
  CheckSubstring(text, start, count);
  CheckCodePages(text, selector);
  const std::string decomposed = Take(DecomposeUtf8(text.c_str()));
  if (IsValidUtf8(text.c_str()) && !IsValidUtf8(decomposed.c_str()))
    Fail("decomposition made valid UTF-8 invalid", text);
  return 0;
}
