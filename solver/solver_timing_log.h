// The solver timing log: when the cutset switches it on, every bundle iteration writes the
// duration of each of its stages, in milliseconds, as one tab-separated line of "timing.txt" in
// the user folder, under a header line of the stage labels (repeated whenever the number of
// entries changes). The file is opened at the first line and stays open for the solve; a file
// that cannot be opened switches the log off.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "foundation/stopwatch.h"

namespace molt {

class SolverTimingLog {
 public:
  explicit SolverTimingLog(bool on = false);
  ~SolverTimingLog();
  SolverTimingLog(const SolverTimingLog&) = delete;
  SolverTimingLog& operator=(const SolverTimingLog&) = delete;

  bool On() const { return on_; }

  // The start of an iteration: clears the entries and logs the sizes of the bundle
  // ("NBlk", "colL", "tBcol", "tLcol").
  void BeginIteration(int32_t nblk, int32_t col_l, int32_t t_bcol, int32_t t_lcol);
  // An entry; label is a text that outlives the log (a literal).
  void Log(const char* label, double value);
  // Sets the mark to now.
  void Mark();
  // An entry of the milliseconds since the mark; the mark then moves to now.
  void Stamp(const char* label);
  // Writes the entries as one line (a header line first when their count differs from the
  // last header's) and flushes. Nothing without entries or when off.
  void WriteLine();

  // The entries of the running iteration.
  const std::vector<const char*>& Labels() const { return labels_; }
  const std::vector<double>& Values() const { return values_; }

  // A value as the log writes it: "%.0f" for a whole number, "%.3f" below 1, else "%.1f".
  static void FormatValue(double value, char* out, size_t size);

 private:
  bool on_;
  std::vector<const char*> labels_;
  std::vector<double> values_;
  Stopwatch mark_;
  size_t header_count_ = 0;
  std::FILE* file_ = nullptr;
};

}  // namespace molt
