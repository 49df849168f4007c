// ".ilut" (16384 rows) and ".olut" (4096 rows): rows "r,g,b" of integer outputs over evenly
// spaced inputs, one curve per channel, no grid.
#include <cstdio>

#include "foundation/display_path.h"
#include "mediaio/luts/lut_readers.h"

namespace molt {

bool ReadCurveTableLut(ColorLut* table, std::FILE* file, const char* path, bool is_output,
                       StringBuf* error) {
  const int32_t expected = is_output ? 4096 : 16384;
  Tab<double> outputs[3];
  char line[1024];
  int32_t rows = 0;
  while (std::fgets(line, sizeof line, file)) {
    int32_t v[3];
    if (std::sscanf(line, "%d,%d,%d", &v[0], &v[1], &v[2]) != 3) continue;
    ++rows;
    // Past the expected count only the count matters: the file is refused below.
    if (rows <= expected)
      for (int c = 0; c < 3; ++c) outputs[c].Append(static_cast<double>(v[c]) / (expected - 1));
  }
  if (rows != expected) {
    error->Format("Wrong number of data lines in colormap information file '%s', %d vs expected %d.",
                  DisplayPath(path).Text(), rows, expected);
    return false;
  }
  Tab<double> x;
  for (int32_t m = 0; m < expected; ++m) x.Append(double(m) / (expected - 1));
  for (int c = 0; c < 3; ++c) table->curve[c] = MakeLutCurve(x, outputs[c]);
  return true;
}

}  // namespace molt
