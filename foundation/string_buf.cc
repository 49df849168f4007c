/*
 * Implements StringBuf's storage and its operations. A text shorter than kInlineSize lives in
 * inline_ with heap_ null; a longer one lives in a malloc buffer heap_, and Text() returns
 * whichever is set. Most assignments go through AssignBytes or AssignMidBytes, and appends go
 * through AppendBytes. Those routines allow the source bytes to lie inside this string's own
 * storage, and they move short results back inline. Higher-level edits such as MakePath, Trim and
 * ToCRLF build into a temporary StringBuf and then Assign it back.
 */
#include "foundation/string_buf.h"

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace molt {
namespace {

// Only ASCII space, tab, LF and CR count as blanks; NextToken and Trim split and strip on these
// alone.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The source need not be NUL-terminated: exactly n bytes are copied into n + 1 bytes of malloc,
// then terminated.
char* Duplicate(const char* text, int32_t n) {
  char* p = static_cast<char*>(std::malloc(n + 1));
  std::memcpy(p, text, n);
  p[n] = 0;
  return p;
}

}  // namespace

// Returns the difference of the lowercased bytes at the first mismatch, or 0 when both end
// together; "Abc" against "abD" gives 'c' - 'd' = -1.
int StrICmp(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int ca = std::tolower(static_cast<unsigned char>(*a));
    int cb = std::tolower(static_cast<unsigned char>(*b));
    if (ca != cb || ca == 0) return ca - cb;
  }
}

// Stops after n bytes or at a shared NUL, so a shorter prefix match inside n still compares its
// terminators.
int StrNICmp(const char* a, const char* b, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    int ca = std::tolower(static_cast<unsigned char>(a[i]));
    int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb || ca == 0) return ca - cb;
  }
  return 0;
}

StringBuf::~StringBuf() { FreeHeap(); }

void StringBuf::FreeHeap() {
  std::free(heap_);
  heap_ = nullptr;
}

// Assigns n bytes: short texts go inline; longer ones reuse the heap buffer when the old
// text was at least as long (the buffer is then known to be large enough).
void StringBuf::AssignBytes(const char* text, int32_t n) {
  // n <= 23 leaves room for the NUL in the 24 inline bytes.
  if (n < kInlineSize) {
    // The text may lie in our own heap buffer: copy it before that buffer is freed.
    std::memmove(inline_, text, n);
    inline_[n] = 0;
    FreeHeap();
  } else if (heap_ && len_ >= n) {
    std::memmove(heap_, text, n);
    heap_[n] = 0;
  } else {
    // Duplicate runs before FreeHeap so that a source inside the old buffer is still readable.
    char* p = Duplicate(text, n);
    FreeHeap();
    heap_ = p;
    inline_[0] = 0;
  }
  len_ = n;
}

void StringBuf::Assign(const StringBuf& other) {
  if (this != &other) AssignBytes(other.Text(), other.len_);
}

void StringBuf::AssignText(const char* text) {
  AssignBytes(text, static_cast<int32_t>(std::strlen(text)));
}

void StringBuf::AssignInt(int value) {
  FreeHeap();
  // An int prints in at most 11 characters, which always fits inline.
  len_ = std::snprintf(inline_, kInlineSize, "%d", value);
}

void StringBuf::Adopt(char* malloced) {
  FreeHeap();
  if (!malloced) {
    Clear();
    return;
  }
  int32_t n = static_cast<int32_t>(std::strlen(malloced));
  // Short adopted texts are moved inline and their buffer freed, keeping heap_ for long texts
  // only.
  if (n < kInlineSize) {
    std::memcpy(inline_, malloced, n + 1);
    std::free(malloced);
  } else {
    heap_ = malloced;
    inline_[0] = 0;
  }
  len_ = n;
}

void StringBuf::Clear() {
  FreeHeap();
  len_ = 0;
  inline_[0] = 0;
}

void StringBuf::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void StringBuf::FormatV(const char* format, va_list args) {
  char buf[4096];
  va_list again;
  // vsnprintf consumes args, so the copy is kept for the second, exact-size pass.
  va_copy(again, args);
  int n = std::vsnprintf(buf, sizeof buf, format, args);
  if (n < 0) {
    Clear();
  } else if (n < static_cast<int>(sizeof buf)) {
    AssignBytes(buf, n);
  } else {
    // Longer than the stack buffer: format again into a buffer of the exact size.
    char* p = static_cast<char*>(std::malloc(n + 1));
    std::vsnprintf(p, n + 1, format, again);
    Adopt(p);
  }
  va_end(again);
}

void StringBuf::AppendBytes(const char* text, int32_t count) {
  if (count <= 0) return;
  int32_t n = len_ + count;
  if (n < kInlineSize) {
    std::memmove(inline_ + len_, text, count);
    inline_[n] = 0;
  } else {
    // Rounds up to a multiple of 16 with room for the NUL: n = 30 gives 32, n = 32 gives 48.
    size_t size = static_cast<size_t>(n + 16) & ~static_cast<size_t>(15);
    if (heap_) {
      // The text may point into our own buffer; keep its offset across the realloc.
      const char* base = heap_;
      // The range includes the terminator's position, and the offset is taken before realloc may
      // move the buffer.
      bool own = text >= base && text < base + len_ + 1;
      std::ptrdiff_t offset = text - base;
      heap_ = static_cast<char*>(std::realloc(heap_, size));
      if (own) text = heap_ + offset;
    } else {
      char* p = static_cast<char*>(std::malloc(size));
      std::memcpy(p, inline_, len_);
      // The inline bytes were just copied to p, so a source inside inline_ is redirected to its
      // copy.
      if (text >= inline_ && text < inline_ + kInlineSize) text = p + (text - inline_);
      heap_ = p;
      inline_[0] = 0;
    }
    std::memmove(heap_ + len_, text, count);
    heap_[n] = 0;
  }
  len_ = n;
}

void StringBuf::AppendText(const char* text) {
  if (text) AppendBytes(text, static_cast<int32_t>(std::strlen(text)));
}

void StringBuf::Append(const StringBuf& other) {
  if (other.len_ == 0) return;
  if (&other == this) {
    // Appending a copy keeps the source from being changed while its own storage grows.
    StringBuf copy(other);
    AppendBytes(copy.Text(), copy.len_);
  } else {
    AppendBytes(other.Text(), other.len_);
  }
}

void StringBuf::AppendChar(int c) {
  // A NUL would end the text, so it is ignored.
  if (c == 0) return;
  char b = static_cast<char>(c);
  AppendBytes(&b, 1);
}

void StringBuf::AppendUtf8(int32_t cp) {
  char b[4];
  int32_t n;
  // Surrogates and out-of-range values append nothing. U+00E9 takes the two-byte branch: 0xC0 | 3
  // = 0xC3, then 0x80 | 0x29 = 0xA9.
  if (cp <= 0 || (cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF) {
    return;
  } else if (cp < 0x80) {
    b[0] = static_cast<char>(cp);
    n = 1;
  } else if (cp < 0x800) {
    b[0] = static_cast<char>(0xC0 | (cp >> 6));
    b[1] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 2;
  } else if (cp < 0x10000) {
    b[0] = static_cast<char>(0xE0 | (cp >> 12));
    b[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    b[2] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 3;
  } else {
    b[0] = static_cast<char>(0xF0 | (cp >> 18));
    b[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    b[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    b[3] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 4;
  }
  AppendBytes(b, n);
}

void StringBuf::AppendInt(int value) {
  char buf[16];
  AppendBytes(buf, std::snprintf(buf, sizeof buf, "%d", value));
}

void StringBuf::AppendDouble(double value) {
  char buf[64];
  // %.10lg keeps up to 10 significant digits and switches to exponent form for large or small
  // magnitudes.
  AppendBytes(buf, std::snprintf(buf, sizeof buf, "%.10lg", value));
}

int StringBuf::CharAt(int32_t pos) const {
  if (pos < 0 || pos >= len_) return 0;
  // Read as signed char, so bytes from 0x80 up come back negative.
  return static_cast<signed char>(Text()[pos]);
}

void StringBuf::SetCharAt(int32_t pos, int c) {
  if (pos < 0 || pos >= len_) return;
  char* text = heap_ ? heap_ : inline_;
  text[pos] = static_cast<char>(c);
  // Writing a NUL truncates: "abc" with SetCharAt(1, 0) becomes "a" with length 1, moved inline if
  // short enough.
  if (c != 0) return;
  len_ = pos;
  if (heap_ && len_ < kInlineSize) {
    std::memcpy(inline_, heap_, len_ + 1);
    FreeHeap();
  }
}

int32_t StringBuf::FindChar(int c) const {
  const char* text = Text();
  for (int32_t i = 0; i < len_; ++i) {
    // Both sides are cast to signed char, so c = 255 and c = -1 both find byte 0xFF.
    if (static_cast<signed char>(text[i]) == static_cast<signed char>(c)) return i;
  }
  return -1;
}

int32_t StringBuf::FindNoCase(const char* text) const {
  if (!text) return -1;
  int32_t n = static_cast<int32_t>(std::strlen(text));
  const char* mine = Text();
  // When the needle is longer than the text, the bound is negative and nothing matches; an empty
  // needle matches at 0.
  for (int32_t i = 0; i <= len_ - n; ++i) {
    if (StrNICmp(mine + i, text, n) == 0) return i;
  }
  return -1;
}

int StringBuf::Compare(const StringBuf& other) const {
  // The result is narrowed to -1, 0 or 1.
  int r = std::strcmp(Text(), other.Text());  // strcmp compares as unsigned bytes
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int StringBuf::CompareNoCase(const StringBuf& other) const { return StrICmp(Text(), other.Text()); }

// A null text never equals.
bool StringBuf::operator==(const char* text) const { return text && std::strcmp(Text(), text) == 0; }

void StringBuf::AssignMidBytes(const char* source, int32_t source_len, int32_t pos,
                               int32_t count) {
  // A negative pos counts from the end: -3 on a 10-byte source gives 7, and values before the
  // start clamp to 0.
  if (pos < 0) {
    pos += source_len;
    if (pos < 0) pos = 0;
  }
  // Compared without forming pos + count, which a count near INT32_MAX would overflow.
  if (count < 0 || count > source_len - pos) count = source_len - pos;
  if (count <= 0) {
    Clear();
    return;
  }
  if (count >= kInlineSize) {
    // The heap buffer is reused under the same size rule as AssignBytes; memmove because source
    // may be this buffer.
    if (!heap_ || len_ < count) {
      FreeHeap();
      heap_ = static_cast<char*>(std::malloc(count + 1));
    }
    std::memmove(heap_, source + pos, count);
    heap_[count] = 0;
    inline_[0] = 0;
  } else {
    // The source may be our own heap text: copy before freeing.
    char tmp[kInlineSize];
    std::memcpy(tmp, source + pos, count);
    FreeHeap();
    std::memcpy(inline_, tmp, count);
    inline_[count] = 0;
  }
  len_ = count;
}

void StringBuf::AssignMid(const StringBuf& source, int32_t pos, int32_t count) {
  if (&source == this) {
    StringBuf copy(source);
    AssignMidBytes(copy.Text(), copy.len_, pos, count);
  } else {
    AssignMidBytes(source.Text(), source.len_, pos, count);
  }
}

void StringBuf::AssignTextMid(const char* source, int32_t pos, int32_t count) {
  StringBuf copy(source);  // the source may live inside this string
  AssignMidBytes(copy.Text(), copy.len_, pos, count);
}

void StringBuf::SplitPath(StringBuf* drive, StringBuf* folder, StringBuf* name,
                          StringBuf* ext) const {
  const char* t = Text();
  int32_t n = len_;
  // A drive is only a second character ':', as in "C:".
  int32_t drive_end = (n >= 2 && t[1] == ':') ? 2 : 0;
  int32_t folder_end = drive_end;  // index behind the last separator
  for (int32_t i = n - 1; i >= drive_end; --i) {
    if (t[i] == '/' || t[i] == '\\') {
      folder_end = i + 1;
      break;
    }
  }
  // Only the last dot of the file part can start an extension; a trailing dot or a dot
  // followed by digits only (a frame number) leaves the file without one.
  int32_t ext_start = n;
  // Only the last dot is examined: "img.jpg" gives name "img" and ext ".jpg", while "shot.0001"
  // and "file." keep their whole text as the name.
  for (int32_t i = n - 1; i >= folder_end; --i) {
    if (t[i] != '.') continue;
    bool digits_only = true;
    for (int32_t j = i + 1; j < n; ++j) digits_only &= t[j] >= '0' && t[j] <= '9';
    if (i != n - 1 && !digits_only) ext_start = i;
    break;
  }
  if (drive) drive->AssignMidBytes(t, n, 0, drive_end);
  if (folder) folder->AssignMidBytes(t, n, drive_end, folder_end - drive_end);
  if (name) name->AssignMidBytes(t, n, folder_end, ext_start - folder_end);
  if (ext) ext->AssignMidBytes(t, n, ext_start, n - ext_start);
}

void StringBuf::MakePath(const char* drive, const char* folder, const char* name,
                         const char* ext) {
  StringBuf out;
  if (drive && *drive) {
    out.AppendText(drive);
    // A ':' is added when the drive lacks one.
    if (out.Text()[out.len_ - 1] != ':') out.AppendChar(':');
  }
  if (folder && *folder) {
    out.AppendText(folder);
    char last = out.Text()[out.len_ - 1];
    // A separator goes in only when a name follows and the folder does not already end in '/' or
    // '\\'.
    if (name && *name && last != '/' && last != '\\') out.AppendChar(kPathSeparator);
  }
  if (name && *name) out.AppendText(name);
  if (ext && *ext) {
    if (*ext != '.') out.AppendChar('.');
    out.AppendText(ext);
  }
  // Building into out keeps arguments that point into this string valid until the end.
  Assign(out);
}

int32_t StringBuf::NextToken(const StringBuf& source, int32_t start) {
  StringBuf copy;
  const StringBuf* src = &source;
  // Clear below would erase a source that is this string, so it is copied first.
  if (&source == this) {
    copy.Assign(source);
    src = &copy;
  }
  Clear();
  int32_t n = src->len_;
  // Returns the index just past the token, or -1 with this string empty. For "  ab cd", start 0
  // gives "ab" and 4, start 4 gives "cd" and 7, and start 7 gives -1.
  if (start < 0 || start >= n) return -1;
  const char* t = src->Text();
  int32_t i = start;
  while (i < n && IsBlank(t[i])) ++i;
  if (i >= n) return -1;
  int32_t end = i;
  while (end < n && !IsBlank(t[end])) ++end;
  AssignMidBytes(t, n, i, end - i);
  return end;
}

void StringBuf::Trim() {
  const char* t = Text();
  int32_t first = 0, last = len_ - 1;
  while (first <= last && IsBlank(t[first])) ++first;
  while (last >= first && IsBlank(t[last])) --last;
  if (first > last) {
    Clear();
    return;
  }
  StringBuf tmp;
  // t points into this string, so the trimmed part is built in tmp before Assign.
  tmp.AssignMidBytes(t, len_, first, last - first + 1);
  Assign(tmp);
}

void StringBuf::ToCRLF() {
  StringBuf tmp;
  const char* t = Text();
  for (int32_t i = 0; i < len_; ++i) {
    char c = t[i];
    if (c == '\n' || c == '\r') {
      tmp.AppendBytes("\r\n", 2);
      char partner = c == '\n' ? '\r' : '\n';
      // A CR-LF or LF-CR pair becomes one CRLF, and a lone CR or LF becomes one too: "a\r\r" gives
      // two CRLFs.
      if (i + 1 < len_ && t[i + 1] == partner) ++i;
    } else {
      tmp.AppendBytes(&c, 1);
    }
  }
  Assign(tmp);
}

}  // namespace molt
