/*
 * Reads and writes the text form of a store of constants keyed by set and code, and keeps the
 * entries in hash buckets. ReadFile passes each line to ParseLine, which tracks the current set
 * from "config" lines and yields number, quoted-text or quoted-character entries that are
 * appended. WriteFile groups the entries back into one config block per set. PackCode and
 * UnpackCode convert set names and codes between text and 32-bit ids, so a name read in and
 * written out keeps only its last four printable characters. Pointers from Find and List point
 * into the bucket vectors and hold only until the next Append, Replace or RemoveSet.
 */
#include "imaging/setup/preset_store.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/safe_save.h"

namespace molt {

int32_t PackCode(const char* text) {
  uint32_t v = 0;
  // Each character shifts the earlier ones up a byte, so only the last four survive; "ab" gives
  // 0x6162.
  for (const char* p = text; *p; ++p)
    v = (v << 8) | static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
  return static_cast<int32_t>(v);
}

std::string UnpackCode(int32_t code) {
  std::string out;
  uint32_t v = static_cast<uint32_t>(code);
  int shift = 24;
  while (shift >= 0 && ((v >> shift) & 0xFF) == 0) shift -= 8;  // zero bytes in front
  for (; shift >= 0; shift -= 8) {
    // The 64-bit mask keeps the shift by 32 defined. Once the bytes still to come are all zero the
    // text ends, so 0x61620000 unpacks to "ab".
    if ((v & ((uint64_t{1} << (shift + 8)) - 1)) == 0) break;  // nothing left
    unsigned c = (v >> shift) & 0xFF;
    // Control, non-ASCII and quote bytes are dropped, so the result can be written between quotes
    // in a config line.
    if (c >= 0x20 && c <= 0x7E && c != '\'' && c != '"') out += static_cast<char>(c);
  }
  return out;
}

namespace {

// One line of the file: the entry it gives, if any. `set` follows "config" lines.
bool ParseLine(const char* line, int32_t* set, PresetStore::Entry* entry) {
  while (*line == ' ' || *line == '\t') ++line;
  if (*line == '#') return false;
  char name[512];
  // A config line sets the current set for the lines after it and gives no entry itself.
  if (std::sscanf(line, "config '%511[^']'", name) == 1) {
    *set = PackCode(name);
    return false;
  }
  char code[32];
  int used = 0;
  if (std::sscanf(line, "%31s%n", code, &used) != 1) return false;
  const char* rest = line + used;
  while (*rest == ' ' || *rest == '\t') ++rest;
  *entry = {*set, PackCode(code), 0, false, {}};
  double number;
  if (std::sscanf(rest, "%lf", &number) == 1) {
    entry->value = number;
    return true;
  }
  // Text runs to the closing quote or to the end of the line, so an unclosed quote still gives an
  // entry.
  if (*rest == '"') {
    size_t n = std::strcspn(rest + 1, "\"\r\n");
    entry->has_text = true;
    entry->text.assign(rest + 1, n);
    return true;
  }
  if (*rest == '\'') {
    const char* end = std::strchr(rest + 1, '\'');
    if (!end) return false;
    // A single-quoted value is packed like a code and kept as a number, so WriteFile writes it
    // back as that number.
    entry->value = PackCode(std::string(rest + 1, end).c_str());
    return true;
  }
  return false;
}

}  // namespace

bool PresetStore::ReadFile(const char* path) {
  std::FILE* file = std::fopen(path, "r");
  if (!file) return false;
  // Entries before any config line go to the "def" set.
  int32_t set = PackCode("def");
  char line[512];
  Entry entry;
  while (std::fgets(line, sizeof line, file))
    if (ParseLine(line, &set, &entry)) Append(entry);
  std::fclose(file);
  return true;
}

bool PresetStore::WriteFile(const char* path) const {
  SafeSave save;
  if (!save.Begin(path)) return false;
  std::FILE* out = save.Stream();
  if (!out) return false;
  std::vector<const Entry*> all = List();
  std::vector<int32_t> sets;
  // Sets are written in the order in which each one's first entry appears in bucket order, each
  // set as one config block.
  for (const Entry* e : all)
    if (std::find(sets.begin(), sets.end(), e->set) == sets.end()) sets.push_back(e->set);
  for (int32_t set : sets) {
    std::fprintf(out, "config '%s'\n", UnpackCode(set).c_str());
    for (const Entry* e : all) {
      if (e->set != set) continue;
      if (e->has_text) {
        std::string text = e->text;
        // Quotes, control characters and non-ASCII characters become '_' so the text reads back as
        // one quoted string on one line.
        for (char& ch : text)
          if (ch == '"' || static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) >= 0x80) ch = '_';
        std::fprintf(out, "%s \"%s\"\n", UnpackCode(e->code).c_str(), text.c_str());
      } else {
        std::fprintf(out, "%s %.12g\n", UnpackCode(e->code).c_str(), e->value);
      }
    }
  }
  return save.Commit();
}

const PresetStore::Entry* PresetStore::Find(int32_t set, int32_t code) const {
  for (const Entry& e : buckets_[Bucket(set, code)])
    if (e.set == set && e.code == code) return &e;
  return nullptr;
}

double PresetStore::Number(int32_t set, int32_t code) const {
  const Entry* e = Find(set, code);
  return e ? e->value : 0;
}

std::string PresetStore::Text(int32_t set, int32_t code) const {
  const Entry* e = Find(set, code);
  return e && e->has_text ? e->text : std::string();
}

void PresetStore::Append(const Entry& entry) {
  std::vector<Entry>& bucket = buckets_[Bucket(entry.set, entry.code)];
  // Growth is about three eighths plus four: an empty bucket reserves 4, then 9, then 16.
  if (bucket.size() == bucket.capacity()) bucket.reserve(bucket.size() + (3 * bucket.size() + 32) / 8);
  bucket.push_back(entry);
}

void PresetStore::Replace(const Entry& entry) {
  std::vector<Entry>& bucket = buckets_[Bucket(entry.set, entry.code)];
  for (auto it = bucket.begin(); it != bucket.end(); ++it)
    if (it->set == entry.set && it->code == entry.code) {
      // Only the first match is erased, and the new entry then goes to the end of the bucket.
      bucket.erase(it);
      break;
    }
  Append(entry);
}

void PresetStore::RemoveSet(int32_t set) {
  for (std::vector<Entry>& bucket : buckets_)
    std::erase_if(bucket, [set](const Entry& e) { return e.set == set; });
}

std::vector<const PresetStore::Entry*> PresetStore::List() const {
  std::vector<const Entry*> all;
  for (const std::vector<Entry>& bucket : buckets_)
    for (const Entry& e : bucket) all.push_back(&e);
  return all;
}

bool PresetStore::Empty() const {
  for (const std::vector<Entry>& bucket : buckets_)
    if (!bucket.empty()) return false;
  return true;
}

}  // namespace molt
