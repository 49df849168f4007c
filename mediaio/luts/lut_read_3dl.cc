// ".3dl": a line of input grid positions whose word count is the grid size, then one row of
// three 12-bit outputs per entry, blue fastest. Rows of four numbers are skipped.
#include <cstdio>
#include <cstring>

#include "mediaio/luts/lut_readers.h"

namespace molt {
namespace {

int32_t CountWords(const char* line) {
  int32_t n = 0;
  for (const char* p = line; *p;) {
    p += std::strspn(p, " \t\r\n");
    if (!*p) break;
    ++n;
    p += std::strcspn(p, " \t\r\n");
  }
  return n;
}

}  // namespace

bool Read3dlLut(ColorLut* table, std::FILE* file, const char* path, StringBuf* error) {
  char line[1024];
  char word[1001];
  int32_t number = 0;
  bool have_grid = false;
  table->order = 1;
  while (std::fgets(line, sizeof line, file)) {
    ++number;
    if (std::sscanf(line, "%1000s", word) != 1 || word[0] == '#') continue;
    if (!have_grid) {
      int32_t n = CountWords(line);
      if (!table->Allocate3D(n, n, n)) {
        LutSyntaxError(path, number, error);
        return false;
      }
      have_grid = true;
      continue;
    }
    float v[4];
    int got = std::sscanf(line, "%f %f %f %f", &v[0], &v[1], &v[2], &v[3]);
    if (got == 4) continue;
    if (got != 3) {
      LutSyntaxError(path, number, error);
      return false;
    }
    table->AddEntry(v[0] / 4095, v[1] / 4095, v[2] / 4095);
  }
  return true;
}

}  // namespace molt
