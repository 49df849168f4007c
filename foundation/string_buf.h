// StringBuf: the program-wide byte string. Texts of up to 23 bytes live in an inline buffer;
// longer ones in a buffer from the C allocator. Always NUL-terminated; encoding is the caller's.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace molt {

// The separator that path building puts between a folder and a name. Splitting accepts both
// '/' and '\\'.
inline constexpr char kPathSeparator = '/';

class StringBuf {
 public:
  static constexpr int kInlineSize = 24;

  StringBuf() = default;
  explicit StringBuf(const char* text) { AssignText(text); }
  StringBuf(const StringBuf& other) { Assign(other); }
  StringBuf& operator=(const StringBuf& other) {
    if (this != &other) Assign(other);
    return *this;
  }
  ~StringBuf();

  static StringBuf FromText(const char* text) { return StringBuf(text); }

  const char* Text() const { return heap_ ? heap_ : inline_; }
  int32_t Length() const { return len_; }
  bool Empty() const { return len_ == 0; }
  bool OnHeap() const { return heap_ != nullptr; }

  void Assign(const StringBuf& other);
  void AssignText(const char* text);
  void AssignInt(int value);
  // Takes over a buffer from malloc (or null for the empty string).
  void Adopt(char* malloced);
  void Clear();
  // printf-style; results of any length are produced whole.
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(const char* format, va_list args);

  void AppendText(const char* text);
  void Append(const StringBuf& other);
  void AppendChar(int c);
  // Appends a code point as UTF-8: one below U+D800 or from U+E000 to U+10FFFF. Any other
  // value (surrogates, negatives, beyond U+10FFFF) and 0 append nothing.
  void AppendUtf8(int32_t code_point);
  void AppendInt(int value);
  void AppendDouble(double value);
  // Appends count bytes of text (which need not be NUL-terminated).
  void AppendBytes(const char* text, int32_t count);

  int CharAt(int32_t pos) const;
  void SetCharAt(int32_t pos, int c);
  int32_t FindChar(int c) const;
  int32_t FindNoCase(const char* text) const;
  int Compare(const StringBuf& other) const;
  int CompareNoCase(const StringBuf& other) const;

  void AssignMid(const StringBuf& source, int32_t pos, int32_t count);
  void AssignTextMid(const char* source, int32_t pos, int32_t count);
  void SplitPath(StringBuf* drive, StringBuf* folder, StringBuf* name, StringBuf* ext) const;
  void MakePath(const char* drive, const char* folder, const char* name, const char* ext);
  // Steps a sequence file name to the next (string_buf_numbers.cc): img0099.jpg gives
  // img0100.jpg, img999.jpg img1000.jpg, img.jpg img1.jpg, shot.0001 shot.0002.
  void IncrementFileNumber();
  int32_t NextToken(const StringBuf& source, int32_t start);
  void Trim();
  void ToCRLF();

  bool operator==(const StringBuf& other) const { return Compare(other) == 0; }
  bool operator==(const char* text) const;

 private:
  void FreeHeap();
  void AssignBytes(const char* text, int32_t n);
  void AssignMidBytes(const char* source, int32_t source_len, int32_t pos, int32_t count);

  int32_t len_ = 0;
  char* heap_ = nullptr;
  char inline_[kInlineSize] = {};
};

// Case-insensitive comparisons of ASCII letters, as the C runtime's _stricmp and _strnicmp.
int StrICmp(const char* a, const char* b);
int StrNICmp(const char* a, const char* b, int32_t n);

}  // namespace molt
