// A store of named constants by set and code, in the text format of the tuning-constant file:
// "config 'name'" lines open a set, then "code number", "code \"text\"" or "code 'chars'"
// lines give its entries. Codes and set ids are packed from text (the last four characters
// count). Entries live in 71 buckets by (set XOR code); a code given twice is found first as
// it was first given. The shot presets keep one such store.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace molt {

// Packs text: for each character, shift left 8 and OR in the character as a signed byte.
int32_t PackCode(const char* text);
// The printable characters of a packed code, most significant first.
std::string UnpackCode(int32_t code);

class PresetStore {
 public:
  struct Entry {
    int32_t set;
    int32_t code;
    double value;
    bool has_text;
    std::string text;
  };
  static constexpr int32_t kBuckets = 71;

  // Appends the entries of a file; false when it cannot be read.
  bool ReadFile(const char* path);
  // Writes every set (through the safe save); false when the file cannot be written.
  bool WriteFile(const char* path) const;

  const Entry* Find(int32_t set, int32_t code) const;
  bool Has(int32_t set, int32_t code) const { return Find(set, code) != nullptr; }
  double Number(int32_t set, int32_t code) const;  // 0 when absent
  std::string Text(int32_t set, int32_t code) const;
  void Append(const Entry& entry);
  // Removes the (set, code) entry, then appends.
  void Replace(const Entry& entry);
  void RemoveSet(int32_t set);
  // Every entry in bucket order (the store's listing order).
  std::vector<const Entry*> List() const;
  bool Empty() const;

 private:
  static int32_t Bucket(int32_t set, int32_t code) {
    return static_cast<int32_t>((static_cast<uint32_t>(set) ^ static_cast<uint32_t>(code)) % kBuckets);
  }
  std::vector<Entry> buckets_[kBuckets];
};

}  // namespace molt
