#include "foundation/char_map.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "foundation/check.h"
#include "foundation/string_buf.h"
#include "foundation/tab.h"
#include "foundation/utf8_1252_table.h"

namespace molt {
namespace {

// Loaded entries; their byte texts come from malloc and live as long as the process.
Tab<CharMapEntry>& LoadedMap() {
  static Tab<CharMapEntry> map;
  return map;
}
std::mutex load_mutex;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Turns "8200e9" into the bytes 82 E9 (a 00 pair adds nothing). False when a pair holds
// something other than two hexadecimal digits, or an odd digit is left over.
bool DecodeHexPairs(const char* hex, StringBuf* bytes) {
  size_t len = std::strlen(hex);
  if ((len & 1) != 0) {
    AssertFailAt("(istr.Len() & 1) == 0", __FILE__, __LINE__, __TIMESTAMP__);
    return false;
  }
  for (size_t i = 0; i < len; i += 2) {
    int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    if (int value = hi * 16 + lo) bytes->AppendChar(value);
  }
  return true;
}

char* Duplicate(const StringBuf& text) {
  char* copy = static_cast<char*>(std::malloc(text.Length() + 1));
  std::memcpy(copy, text.Text(), text.Length() + 1);
  return copy;
}

// Reads one line of at most 255 bytes (a longer line comes in 255-byte pieces) without its
// line end. False at the end of the file.
bool ReadLine(std::FILE* file, char (&line)[256]) {
  if (!std::fgets(line, sizeof line, file)) return false;
  size_t len = std::strlen(line);
  while (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r')) line[--len] = 0;
  return true;
}

}  // namespace

int32_t ReadCharMap(const char* path) {
  std::FILE* file = std::fopen(path, "r");
  if (!file) return 0;
  // Parsed without the lock: a failed check may show a dialog, whose message loop may draw.
  Tab<CharMapEntry> read;
  char line[256];
  bool first = true;
  while (ReadLine(file, line)) {
    const char* p = line;
    if (first && std::strncmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
    first = false;
    unsigned int code = 0;
    char hex[256];
    if (std::sscanf(p, "%x%255s", &code, hex) != 2) continue;
    StringBuf bytes;
    if (!DecodeHexPairs(hex, &bytes)) continue;
    read.Append(CharMapEntry{static_cast<int32_t>(code), Duplicate(bytes)});
  }
  std::fclose(file);

  std::lock_guard<std::mutex> lock(load_mutex);
  Tab<CharMapEntry>& map = LoadedMap();
  for (const CharMapEntry& entry : read) map.Append(entry);
  std::stable_sort(map.begin(), map.end(),
                   [](const CharMapEntry& a, const CharMapEntry& b) { return a.code < b.code; });
  return map.Count();
}

const CharMapEntry* FontCharMap(int32_t* rows) {
  std::lock_guard<std::mutex> lock(load_mutex);
  const Tab<CharMapEntry>& map = LoadedMap();
  if (map.Count() > 0) {
    *rows = map.Count();
    return map.Data();
  }
  *rows = kUtf8To1252Rows;
  return Utf8To1252Table;
}

void ClearCharMapForTest() {
  std::lock_guard<std::mutex> lock(load_mutex);
  Tab<CharMapEntry>& map = LoadedMap();
  for (CharMapEntry& entry : map) std::free(const_cast<char*>(entry.bytes));
  map.Clear();
}

}  // namespace molt
