// ConfigStore: named constants (numbers and texts) grouped in sets, each set and each constant
// named by a code made from a short name (ConfigCode("m1st")). The tuning store, one
// program-wide instance, tunes feature detection, linking, peeling and a few solver and view
// settings; it is filled once at start-up from "config.txt" in the program folder or, when that
// cannot be opened, from its binary cache "config.bin" beside it, and is read without locks
// afterwards. The shot presets use a second instance in the same text form.
//
// Entries live in 71 buckets by (set XOR code) mod 71, in insertion order; loading appends
// without looking, and a lookup returns the first match, so the earliest definition wins.
//
// Text form ("config.txt"), read line by line in pieces of at most 511 characters: a line whose
// first character other than blanks and tabs is "#" is a comment; otherwise the first form that
// matches decides (scanf notation, %s a word of at most 31 characters):
//   " config '%[^']"   a set line: the current set becomes the code of the quoted text
//   " %s %lg"          a number
//   " %s \"%[^\"]"     a text (without its closing quote: the rest of the line)
//   " %s '%[^']"       the code of the quoted word, as a number
// Lines matching none (or with an empty quoted part) are ignored. Each file starts in set "def".
//
// Cache form ("config.bin"): int32 magic 0x73636667, then entries to the end of the file: int32
// set, int32 code, double value, int32 L (text length plus its zero byte; 0 without a text), L
// text bytes. A cache of the other byte order (magic bytes 73 63 66 67) is read byte-swapped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace molt {

// The code of a name: each character (as a signed byte) shifted in from the right; only the
// last four survive. ConfigCode("def") = 0x00646566.
int32_t ConfigCode(const char* name);
// The printable characters of a code, leading zero bytes dropped (quotes are left out).
std::string ConfigCodeText(int32_t code);

class ConfigStore {
 public:
  static constexpr int32_t kBuckets = 71;
  static constexpr int32_t kCacheMagic = 0x73636667;

  ConfigStore() = default;
  ConfigStore(const ConfigStore&) = delete;
  ConfigStore& operator=(const ConfigStore&) = delete;

  // Appends the entries of a text-form file; false only when it cannot be opened.
  bool LoadText(const char* path);
  // Appends the entries of a cache file. A file that is not a cache, or whose entries run past
  // its end or lack their terminating zero byte, is refused whole with the reason in *error
  // (when given) and changes nothing.
  bool LoadCache(const char* path, std::string* error = nullptr);
  // Writes the whole store in the text form, or as a cache; false (with *error) when the file
  // cannot be written. Both go through the safe save.
  bool WriteText(const char* path, std::string* error = nullptr) const;
  bool WriteCache(const char* path, std::string* error = nullptr) const;

  bool Has(int32_t set, int32_t code) const;
  // The value; 0.0 without an entry.
  double GetDouble(int32_t set, int32_t code) const;
  // The value rounded to the nearest integer, halves to even; 0 without an entry.
  int32_t GetInt(int32_t set, int32_t code) const;
  // The entry's text; null without an entry or for a number.
  const char* GetText(int32_t set, int32_t code) const;
  // The set ids of every entry with the code, in bucket order; returns their count.
  int32_t List(int32_t code, std::vector<int32_t>* sets) const;

  // Removes the first matching entry; false when there is none.
  bool Remove(int32_t set, int32_t code);
  // Remove, then append the number.
  void SetDouble(int32_t set, int32_t code, double value);
  void SetInt(int32_t set, int32_t code, int32_t value);
  // Appends a text entry (the text form's loader; the shot presets).
  void AppendText(int32_t set, int32_t code, const char* text);
  // Forgets every entry.
  void Clear();

  int32_t EntryCount() const;

 private:
  struct Entry {
    int32_t set;
    int32_t code;
    double value;
    std::unique_ptr<char[]> text;
  };
  static int32_t Bucket(int32_t set, int32_t code);
  const Entry* Find(int32_t set, int32_t code) const;
  void Append(int32_t set, int32_t code, double value, const char* text, size_t text_len);
  void ParseLine(const char* line, int32_t* current_set);

  std::vector<Entry> buckets_[kBuckets];
};

// The program-wide tuning store.
ConfigStore& TuningStore();

// Start-up: reads "config.txt" of `folder` (the program folder when null) into the tuning
// store and rewrites "config.bin" from it; when the text cannot be opened, reads the cache.
// Installs the tuning store as the frame supply's tuning lookup. A refused cache or a cache
// that cannot be written is noted in the error log; false in either case.
bool LoadTuningConstants(const char* folder = nullptr);

}  // namespace molt
