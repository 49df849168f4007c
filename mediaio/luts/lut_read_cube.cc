// ".cube" and ".1dlut": keyword lines, then data rows that fill the 1-D curves first (while a
// 1-D size is declared and not yet reached) and the 3-D grid after (red fastest).
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "mediaio/luts/lut_readers.h"

namespace molt {
namespace {

// State kept across lines: declared sizes, raw 1-D rows per channel, and input ranges for each
// part, defaulting to 0..1.
struct CubeState {
  int32_t size1 = 0;
  int32_t size3 = 0;
  Tab<double> rows[3];
  float min1[3] = {0, 0, 0}, max1[3] = {1, 1, 1};
  float min3[3] = {0, 0, 0}, max3[3] = {1, 1, 1};
};

bool ReadTitle(const char* line, StringBuf* key) {
  const char* p = line;
  while (*p == ' ' || *p == '\t') ++p;
  while (*p && *p != ' ' && *p != '\t') ++p;  // the keyword
  while (*p == ' ' || *p == '\t') ++p;
  // A quoted title runs to the next quote, so TITLE "Warm grade" keys the table 'Warm grade'; an
  // unclosed quote is an error.
  if (*p == '"') {
    const char* end = std::strchr(p + 1, '"');
    if (!end) return false;
    key->AssignTextMid(p + 1, 0, static_cast<int32_t>(end - p - 1));
    return true;
  }
  // Unquoted, the rest of the line without its line end is taken; nothing after the keyword is an
  // error.
  int32_t n = static_cast<int32_t>(std::strcspn(p, "\r\n"));
  if (n == 0) return false;
  key->AssignTextMid(p, 0, n);
  return true;
}

// One line; false on a syntax error.
bool CubeLine(ColorLut* table, CubeState* s, const char* line) {
  char word[201];
  if (std::sscanf(line, "%200s", word) != 1) return true;
  if (word[0] == '#') return true;
  if (!strcasecmp(word, "TITLE") || !strcasecmp(word, "BMD_TITLE")) return ReadTitle(line, &table->key);
  if (!strcasecmp(word, "LUT_1D_SIZE")) return std::sscanf(line, "%*s %d", &s->size1) == 1;
  if (!strcasecmp(word, "LUT_3D_SIZE")) {
    int32_t n = 0;
    if (std::sscanf(line, "%*s %d", &n) != 1 || !table->Allocate3D(n, n, n)) return false;
    s->size3 = n;
    return true;
  }
  if (!strcasecmp(word, "LUT_1D_INPUT_RANGE") || !strcasecmp(word, "LUT_3D_INPUT_RANGE")) {
    float lo, hi;
    if (std::sscanf(line, "%*s %f %f", &lo, &hi) != 2) return false;
    // Character 4 is the digit in LUT_1D_ or LUT_3D_.
    float* mins = word[4] == '1' ? s->min1 : s->min3;
    float* maxs = word[4] == '1' ? s->max1 : s->max3;
    for (int c = 0; c < 3; ++c) mins[c] = lo, maxs[c] = hi;
    return true;
  }
  if (!strcasecmp(word, "DOMAIN_MIN") || !strcasecmp(word, "DOMAIN_MAX")) {
    float v[3];
    if (std::sscanf(line, "%*s %f %f %f", &v[0], &v[1], &v[2]) != 3) return false;
    bool is_min = !strcasecmp(word, "DOMAIN_MIN");
    for (int c = 0; c < 3; ++c) (is_min ? s->min1 : s->max1)[c] = (is_min ? s->min3 : s->max3)[c] = v[c];
    return true;
  }
  float r, g, b;
  // Any other line must start with three numbers, so an unknown keyword is a syntax error; extra
  // numbers are ignored.
  if (std::sscanf(line, "%f %f %f", &r, &g, &b) != 3) return false;
  // After LUT_1D_SIZE 1024 the first 1024 rows fill the curves and later rows go to the grid; rows
  // with no size declared are dropped.
  if (s->size1 > 0 && s->rows[0].Count() < s->size1) {
    s->rows[0].Append(r), s->rows[1].Append(g), s->rows[2].Append(b);
  } else if (s->size3 > 0) {
    table->AddEntry(r, g, b);
  }
  return true;
}

void BuildCurves(ColorLut* table, CubeState* s) {
  if (s->size1 > 0) {
    int32_t k = s->rows[0].Count();
    if (s->size3 > 0) {
      // The 1-D part shapes the input of the grid: its outputs go into the grid's domain.
      for (int c = 0; c < 3; ++c) {
        // Example: grid domain 0..2 turns a 1-D output of 1 into 0.5; an empty domain maps
        // everything to 0.
        double width = double{s->max3[c]} - s->min3[c];
        for (double& v : s->rows[c]) v = width == 0 ? 0 : (v - s->min3[c]) * (1 / width);
      }
    }
    // Fewer than two rows cannot make a curve, so no curves are set.
    if (k < 2) return;
    for (int c = 0; c < 3; ++c) {
      Tab<double> x;
      for (int32_t m = 0; m < k; ++m)
        x.Append(s->min1[c] + (double{s->max1[c]} - s->min1[c]) * m / (k - 1));
      table->curve[c] = MakeLutCurve(x, s->rows[c]);
    }
    return;
  }
  if (s->size3 <= 0) return;
  bool ranged = false;
  for (int c = 0; c < 3; ++c) ranged |= s->min3[c] != 0 || s->max3[c] != 1;
  // A grid alone needs curves only to map a non-default range onto 0..1, min3 going to 0 and max3
  // to 1.
  if (!ranged) return;
  for (int c = 0; c < 3; ++c) {
    Tab<double> x, y;
    x.Append(s->min3[c]), x.Append(s->max3[c]);
    y.Append(0), y.Append(1);
    table->curve[c] = MakeLutCurve(x, y);
  }
}

}  // namespace

bool ReadCubeLut(ColorLut* table, std::FILE* file, const char* path, StringBuf* error) {
  CubeState state;
  char line[1024];
  int32_t number = 0;
  table->order = 0;
  while (std::fgets(line, sizeof line, file)) {
    ++number;
    // A line longer than the buffer is read in pieces, each counted and parsed as its own line.
    if (!CubeLine(table, &state, line)) {
      LutSyntaxError(path, number, error);
      return false;
    }
  }
  // Curves are built after the last line, so range and domain lines anywhere in the file take
  // effect.
  BuildCurves(table, &state);
  return true;
}

}  // namespace molt
