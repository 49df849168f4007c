// The tuning-constant store: buckets, the text form's line parser, the cache's reader and
// writers, and the start-up load.
#include "tracking/config/config_store.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/app_folders.h"
#include "foundation/display_path.h"
#include "foundation/error_log.h"
#include "foundation/safe_save.h"
#include "imaging/shot_queries.h"

namespace molt {
namespace {

constexpr int kLineBuffer = 512;   // a line is read in pieces of at most 511 characters
constexpr int kMaxWord = 31;       // %s of the text form
// Larger caches are refused: the real file holds a few hundred constants.
constexpr long kMaxCacheBytes = 64L << 20;

// The unsigned char cast keeps bytes above 127 out of isspace's negative range; the newline fgets
// leaves at a line's end counts as white space too.
const char* SkipBlanks(const char* p) {
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// %s: a word of at most 31 characters after white space; false when there is none.
bool Word(const char** p, std::string* out) {
  const char* s = SkipBlanks(*p);
  const char* e = s;
  while (*e && !std::isspace(static_cast<unsigned char>(*e)) && e - s < kMaxWord) ++e;
  if (e == s) return false;
  out->assign(s, e);
  *p = e;
  return true;
}

// %[^q] after the literal quote q (white space before it allowed): at least one character.
bool Quoted(const char** p, char q, std::string* out) {
  const char* s = SkipBlanks(*p);
  if (*s != q) return false;
  ++s;
  const char* e = s;
  while (*e && *e != q) ++e;
  // An empty quoted part fails, so a line like `empty ''` matches no form; a missing closing quote
  // is no error, the text simply runs to the string's end, and *p stays on the closing quote when
  // there is one.
  if (e == s) return false;
  out->assign(s, e);
  *p = e;
  return true;
}

// The compiler builtin that reverses the four bytes, for a cache written in the other byte order.
uint32_t Swap32(uint32_t v) { return __builtin_bswap32(v); }

// memcpy reads a value at any byte offset, which cache entries need: the second entry of a file
// starts after 4 + 20 + L bytes, rarely aligned.
template <typename T>
T ReadRaw(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

std::string FileText(const char* what, const char* path, const char* why) {
  return std::string(what) + " \"" + DisplayPath(path).Text() + "\" " + why;
}

// Lookups through this adapter always go to the program-wide tuning store, the unsigned code cast
// to the store's signed code.
int32_t TuningLookup(int32_t set, uint32_t code) {
  return TuningStore().GetInt(set, static_cast<int32_t>(code));
}

}  // namespace

int32_t ConfigCode(const char* name) {
  uint32_t code = 0;
  // Each step shifts the code 8 bits left, so after four characters the earliest fall off the top:
  // "abcde" ends equal to ConfigCode("bcde"). The int8_t cast sign-extends a byte above 127,
  // setting every bit above it. An empty name gives 0.
  for (const char* p = name; *p; ++p)
    code = (code << 8) | static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*p)));
  return static_cast<int32_t>(code);
}

std::string ConfigCodeText(int32_t code) {
  std::string out;
  // Takes the top byte, then shifts left until no bits remain, so zero bytes anywhere and any
  // unprintable or quote byte are skipped; 0x00646566 yields 0x00 (skipped), then d, e, f, and a
  // code of 0 gives an empty string.
  for (uint32_t v = static_cast<uint32_t>(code); v != 0; v <<= 8) {
    const uint32_t c = v >> 24;
    if (c >= 0x20 && c <= 0x7E && c != '\'' && c != '"') out += static_cast<char>(c);
  }
  return out;
}

// Working in unsigned keeps the remainder in 0..70 even for negative sets or codes; set 1, code 3
// gives 1 ^ 3 = 2, bucket 2.
int32_t ConfigStore::Bucket(int32_t set, int32_t code) {
  return static_cast<int32_t>((static_cast<uint32_t>(set) ^ static_cast<uint32_t>(code)) %
                              kBuckets);
}

// Scans only the pair's bucket, front to back, and stops at the first match, which is why the
// earliest appended duplicate answers.
const ConfigStore::Entry* ConfigStore::Find(int32_t set, int32_t code) const {
  for (const Entry& e : buckets_[Bucket(set, code)])
    if (e.code == code && e.set == set) return &e;
  return nullptr;
}

void ConfigStore::Append(int32_t set, int32_t code, double value, const char* text,
                         size_t text_len) {
  // A text entry keeps value 0.0, so GetDouble and GetInt read 0 for it; the entry owns a
  // zero-terminated copy of the text.
  Entry e{set, code, text ? 0.0 : value, nullptr};
  if (text) {
    e.text.reset(new char[text_len + 1]);
    std::memcpy(e.text.get(), text, text_len);
    e.text[text_len] = '\0';
  }
  // Always appends, even when the pair exists, so a duplicate sits behind the first and stays
  // hidden from Find.
  buckets_[Bucket(set, code)].push_back(std::move(e));
}

bool ConfigStore::Has(int32_t set, int32_t code) const { return Find(set, code) != nullptr; }

double ConfigStore::GetDouble(int32_t set, int32_t code) const {
  const Entry* e = Find(set, code);
  return e ? e->value : 0.0;
}

int32_t ConfigStore::GetInt(int32_t set, int32_t code) const {
  const double v = GetDouble(set, code);
  if (!(v > -2147483648.5 && v < 2147483647.5)) return 0;  // NaN and values beyond an int
  return static_cast<int32_t>(std::nearbyint(v));         // the default mode: halves to even
}

const char* ConfigStore::GetText(int32_t set, int32_t code) const {
  const Entry* e = Find(set, code);
  return e ? e->text.get() : nullptr;
}

// Walks every bucket, so sets come in bucket order and then insertion order, not load order, and a
// set repeats when it holds duplicates of the code.
int32_t ConfigStore::List(int32_t code, std::vector<int32_t>* sets) const {
  sets->clear();
  for (const auto& bucket : buckets_)
    for (const Entry& e : bucket)
      if (e.code == code) sets->push_back(e.set);
  return static_cast<int32_t>(sets->size());
}

// Only the first match is erased, so with duplicates the next one becomes the answer.
bool ConfigStore::Remove(int32_t set, int32_t code) {
  auto& bucket = buckets_[Bucket(set, code)];
  for (auto it = bucket.begin(); it != bucket.end(); ++it)
    if (it->code == code && it->set == set) {
      bucket.erase(it);
      return true;
    }
  return false;
}

void ConfigStore::SetDouble(int32_t set, int32_t code, double value) {
  // The new value goes to the end of its bucket; if an older second definition existed, it is now
  // first and keeps answering.
  Remove(set, code);
  Append(set, code, value, nullptr, 0);
}

void ConfigStore::SetInt(int32_t set, int32_t code, int32_t value) { SetDouble(set, code, value); }

// The text must not be null: its length comes from strlen.
void ConfigStore::AppendText(int32_t set, int32_t code, const char* text) {
  Append(set, code, 0.0, text, std::strlen(text));
}

void ConfigStore::Clear() {
  for (auto& bucket : buckets_) bucket.clear();
}

int32_t ConfigStore::EntryCount() const {
  size_t n = 0;
  for (const auto& bucket : buckets_) n += bucket.size();
  return static_cast<int32_t>(n);
}

void ConfigStore::ParseLine(const char* line, int32_t* current_set) {
  const char* start = line;
  while (*start == ' ' || *start == '\t') ++start;
  if (*start == '#') return;
  std::string word, quoted;
  // " config '%[^']"
  {
    const char* p = SkipBlanks(line);
    // A "config" line without a quote, like "config 12", falls through and is read as a number
    // named by the last four characters of "config".
    if (std::strncmp(p, "config", 6) == 0) {
      p += 6;
      if (Quoted(&p, '\'', &quoted)) {
        *current_set = ConfigCode(quoted.c_str());
        return;
      }
    }
  }
  // " %s %lg"
  {
    const char* p = line;
    if (Word(&p, &word)) {
      const char* num = SkipBlanks(p);
      char* end = nullptr;
      // strtod takes a leading number and ignores what follows, so "top 4x" stores 4; since this
      // form is tried before the text forms, a value that starts as a number is always a number.
      const double value = std::strtod(num, &end);
      if (end != num) {
        Append(*current_set, ConfigCode(word.c_str()), value, nullptr, 0);
        return;
      }
    }
  }
  // " %s \"%[^\"]"
  {
    const char* p = line;
    if (Word(&p, &word) && Quoted(&p, '"', &quoted)) {
      // An unclosed text keeps everything to the line's end, the trailing newline included.
      Append(*current_set, ConfigCode(word.c_str()), 0.0, quoted.data(), quoted.size());
      return;
    }
  }
  // " %s '%[^']"
  {
    const char* p = line;
    if (Word(&p, &word) && Quoted(&p, '\'', &quoted)) {
      // Stores the code of the quoted text, i.e. its last four characters, as a plain number with
      // no text.
      Append(*current_set, ConfigCode(word.c_str()), ConfigCode(quoted.c_str()), nullptr, 0);
      return;
    }
  }
}

bool ConfigStore::LoadText(const char* path) {
  std::FILE* f = std::fopen(path, "r");
  if (!f) return false;
  // Every file starts in set "def" whatever an earlier file left, and entries are appended, not
  // replaced: loading twice duplicates everything and the first load's values keep answering.
  int32_t current = ConfigCode("def");
  char line[kLineBuffer];
  while (std::fgets(line, sizeof line, f)) ParseLine(line, &current);
  std::fclose(f);
  return true;
}

bool ConfigStore::LoadCache(const char* path, std::string* error) {
  // Fills *error only when the caller gave one, and always returns false.
  auto fail = [&](const char* why) {
    if (error) *error = FileText("The tuning-constant cache", path, why);
    return false;
  };
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return fail("cannot be opened.");
  std::vector<unsigned char> data;
  unsigned char chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    data.insert(data.end(), chunk, chunk + got);
    // Stops reading once past the limit, so an oversized file is never read whole.
    if (data.size() > static_cast<size_t>(kMaxCacheBytes)) break;
  }
  std::fclose(f);
  if (data.size() > static_cast<size_t>(kMaxCacheBytes)) return fail("is too large to be a cache.");
  if (data.size() < 4) return fail("is not a tuning-constant cache.");
  const uint32_t magic = ReadRaw<uint32_t>(data.data());
  // A cache from the other byte order shows the magic reversed; every field is then swapped back
  // below.
  const bool swapped = magic == Swap32(kCacheMagic);
  if (magic != static_cast<uint32_t>(kCacheMagic) && !swapped)
    return fail("is not a tuning-constant cache.");

  // Every entry is checked before any is taken, so a damaged file changes nothing.
  struct Parsed {
    int32_t set, code;
    double value;
    size_t text_at;
    uint32_t len;
  };
  std::vector<Parsed> entries;
  size_t at = 4;
  const size_t size = data.size();
  // at never exceeds size, because every advance is checked first, so size - at cannot wrap; 1 to
  // 3 leftover bytes end the list quietly, while 4 to 19 are a cut-off entry.
  while (size - at >= 4) {
    if (size - at < 20) return fail("is damaged: an entry runs past the end of the file.");
    uint32_t set = ReadRaw<uint32_t>(&data[at]), code = ReadRaw<uint32_t>(&data[at + 4]);
    uint64_t bits = ReadRaw<uint64_t>(&data[at + 8]);
    uint32_t len = ReadRaw<uint32_t>(&data[at + 16]);
    if (swapped) {
      set = Swap32(set);
      code = Swap32(code);
      bits = __builtin_bswap64(bits);
      len = Swap32(len);
    }
    at += 20;
    // Compared with the remaining byte count, not at + len, so a huge L cannot overflow the sum.
    if (len > size - at) return fail("is damaged: a text runs past the end of the file.");
    // L counts the zero byte and only the last byte is checked; an earlier zero just shortens the
    // text, since strlen below decides its length.
    if (len > 0 && data[at + len - 1] != 0) return fail("is damaged: a text lacks its end.");
    double value;
    std::memcpy(&value, &bits, sizeof value);
    entries.push_back({static_cast<int32_t>(set), static_cast<int32_t>(code), value, at, len});
    at += len;
  }
  // Appending starts only after every entry has passed, so a refused file leaves the store as it
  // was.
  for (const Parsed& e : entries)
    if (e.len > 0)
      Append(e.set, e.code, e.value, reinterpret_cast<const char*>(&data[e.text_at]),
             std::strlen(reinterpret_cast<const char*>(&data[e.text_at])));
    else
      Append(e.set, e.code, e.value, nullptr, 0);
  return true;
}

bool ConfigStore::WriteText(const char* path, std::string* error) const {
  SafeSave save;
  if (!save.Begin(path)) {
    if (error) *error = save.error();
    return false;
  }
  std::FILE* out = save.Stream();
  // The distinct sets in first-seen bucket order; each set then rescans all buckets, so duplicates
  // of a pair, which share a bucket, keep their order and the same one answers after a reload.
  std::vector<int32_t> sets;
  for (const auto& bucket : buckets_)
    for (const Entry& e : bucket)
      if (std::find(sets.begin(), sets.end(), e.set) == sets.end()) sets.push_back(e.set);
  for (int32_t set : sets) {
    // The set line carries ConfigCodeText, so reading it back gives the code of that printable
    // text.
    std::fprintf(out, "config '%s'\n", ConfigCodeText(set).c_str());
    for (const auto& bucket : buckets_)
      for (const Entry& e : bucket) {
        if (e.set != set) continue;
        const std::string name = ConfigCodeText(e.code);
        if (e.text) {
          std::string text = e.text.get();
          // The text form has no escapes: a '"' would end the text and a newline the line, so
          // both, and the other control characters, become '_'.
          for (char& c : text)
            if (c == '"' || static_cast<unsigned char>(c) < 0x20) c = '_';
          std::fprintf(out, "%s \"%s\"\n", name.c_str(), text.c_str());
        } else {
          // %.12g keeps 12 significant digits: 0.0375 reads back exactly, while a value needing
          // more digits comes back rounded.
          std::fprintf(out, "%s %.12g\n", name.c_str(), e.value);
        }
      }
  }
  if (!save.Commit()) {
    if (error) *error = save.error();
    return false;
  }
  return true;
}

bool ConfigStore::WriteCache(const char* path, std::string* error) const {
  SafeSave save;
  if (!save.Begin(path)) {
    if (error) *error = save.error();
    return false;
  }
  std::FILE* out = save.Stream();
  const int32_t magic = kCacheMagic;
  // The magic and every field go out in this machine's byte order; a reader of the other order
  // detects it through the magic.
  std::fwrite(&magic, 4, 1, out);
  // Written bucket by bucket in insertion order, so a reloaded cache keeps which duplicate
  // answers.
  for (const auto& bucket : buckets_)
    for (const Entry& e : bucket) {
      // L counts the zero byte: "Slow" gives 5.
      const int32_t len = e.text ? static_cast<int32_t>(std::strlen(e.text.get()) + 1) : 0;
      std::fwrite(&e.set, 4, 1, out);
      std::fwrite(&e.code, 4, 1, out);
      std::fwrite(&e.value, 8, 1, out);
      std::fwrite(&len, 4, 1, out);
      if (len > 0) std::fwrite(e.text.get(), 1, len, out);
    }
  if (!save.Commit()) {
    if (error) *error = save.error();
    return false;
  }
  return true;
}

ConfigStore& TuningStore() {
  static ConfigStore* store = new ConfigStore;  // read by worker threads until the very end
  return *store;
}

bool LoadTuningConstants(const char* folder) {
  // A null folder means the program folder.
  const char* dir = folder ? folder : ProgramFolder().Text();
  const StringBuf text = JoinPath(dir, "config.txt");
  const StringBuf cache = JoinPath(dir, "config.bin");
  ConfigStore& store = TuningStore();
  // Installed before loading, so it stays in place even when loading then fails.
  SetTuningIntLookup(&TuningLookup);
  std::string error;
  // LoadText fails only when the file cannot be opened; the cache is then rewritten from the
  // store, so an empty text leaves a cache of the magic alone.
  if (store.LoadText(text.Text())) {
    // If the cache cannot be written, the constants stay loaded but the call still logs the error
    // and returns false.
    if (store.WriteCache(cache.Text(), &error)) return true;
  } else if (store.LoadCache(cache.Text(), &error)) {
    return true;
  }
  LogError(error.c_str());
  return false;
}

}  // namespace molt
