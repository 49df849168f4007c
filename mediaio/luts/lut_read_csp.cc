// ".csp": a fixed sequence of lines (metadata blocks and indented lines left out): the
// signature, "3D", three 1-D shaper curves as point count, inputs and outputs, the grid size
// and the grid entries, red fastest. Errors name the counted line, not the file line.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "mediaio/luts/lut_readers.h"

namespace molt {

bool ParseCspValues(const char* line, int32_t expected, Tab<double>* values) {
  int32_t n = 0;
  for (const char* p = line; *p;) {
    p += std::strspn(p, " \t\r\n");
    if (!*p) break;
    size_t len = std::strcspn(p, " \t\r\n");
    if (len > 90) return false;
    char word[91];
    std::memcpy(word, p, len);
    word[len] = 0;
    double v;
    if (std::sscanf(word, "%lf", &v) != 1) return false;
    values->Append(v);
    ++n;
    p += len;
  }
  return n == expected;
}

namespace {

constexpr int32_t kCspLineBuffer = 262144;

struct CspState {
  int32_t points = 0;
  Tab<double> inputs;
};

// Counted line `counted` of the file; false on a syntax error.
bool CspLine(ColorLut* table, CspState* s, const char* line, const char* word, int32_t counted) {
  if (counted == 1) return !strcasecmp(word, "CSPLUTV100");
  if (counted == 2) return !strcasecmp(word, "3D");
  if (counted <= 11) {
    int32_t channel = (counted - 3) / 3, step = (counted - 3) % 3;
    if (step == 0) return std::sscanf(line, "%d", &s->points) == 1 && s->points >= 0;
    Tab<double> values;
    bool exact = ParseCspValues(line, s->points, &values);
    if (step == 1) {
      s->inputs = std::move(values);  // the inputs are not checked
      return true;
    }
    if (!exact) return false;
    delete table->curve[channel];
    table->curve[channel] = MakeLutCurve(s->inputs, values);
    return true;
  }
  if (counted == 12) {
    int32_t r, g, b;
    return std::sscanf(line, "%d %d %d", &r, &g, &b) == 3 && table->Allocate3D(r, g, b);
  }
  float v[4];
  if (std::sscanf(line, "%f %f %f %f", &v[0], &v[1], &v[2], &v[3]) != 3) return false;
  table->AddEntry(v[0], v[1], v[2]);
  return true;
}

}  // namespace

bool ReadCspLut(ColorLut* table, std::FILE* file, const char* path, StringBuf* error) {
  std::unique_ptr<char[]> line(new char[kCspLineBuffer]);
  char word[201];
  CspState state;
  int32_t counted = 0;
  bool in_metadata = false;
  table->order = 0;
  while (std::fgets(line.get(), kCspLineBuffer, file)) {
    const char* text = line.get();
    if (!*text || std::strchr(" \t\r\n", *text)) continue;
    if (!std::strncmp(text, "BEGIN METADATA", 14)) {
      in_metadata = true;
      continue;
    }
    if (!std::strncmp(text, "END METADATA", 12)) {
      in_metadata = false;
      continue;
    }
    if (in_metadata || std::sscanf(text, "%200s", word) != 1) continue;
    ++counted;
    if (!CspLine(table, &state, text, word, counted)) {
      LutSyntaxError(path, counted, error);
      return false;
    }
  }
  return true;
}

}  // namespace molt
