/*
 * Collects the labelled values of one bundle iteration in two parallel vectors and writes them as
 * a tab-separated line. Each iteration calls BeginIteration, then Log or Stamp per stage, then
 * WriteLine; Stamp measures from the last Mark and moves it, so each stage runs from the previous
 * Stamp.
 */
#include "solver/solver_timing_log.h"

#include <cmath>

#include "foundation/app_folders.h"

namespace molt {

// The mark is set even when off, so the first Stamp measures from construction.
SolverTimingLog::SolverTimingLog(bool on) : on_(on) { Mark(); }

SolverTimingLog::~SolverTimingLog() {
  if (file_) std::fclose(file_);
}

void SolverTimingLog::BeginIteration(int32_t nblk, int32_t col_l, int32_t t_bcol, int32_t t_lcol) {
  if (!on_) return;
  labels_.clear();
  values_.clear();
  Log("NBlk", nblk);
  Log("colL", col_l);
  Log("tBcol", t_bcol);
  Log("tLcol", t_lcol);
}

void SolverTimingLog::Log(const char* label, double value) {
  if (!on_) return;
  labels_.push_back(label);
  values_.push_back(value);
}

void SolverTimingLog::Mark() { mark_.start_count = ReadPerformanceCounter(); }

void SolverTimingLog::Stamp(const char* label) {
  if (!on_) return;
  Log(label, mark_.Elapsed() * 1000.0);
  Mark();
}

void SolverTimingLog::FormatValue(double value, char* out, size_t size) {
  if (value == std::trunc(value)) {
    std::snprintf(out, size, "%.0f", value);
  } else if (value < 1) {
    std::snprintf(out, size, "%.3f", value);
  } else {
    std::snprintf(out, size, "%.1f", value);
  }
}

void SolverTimingLog::WriteLine() {
  if (!on_ || labels_.empty()) return;
  if (!file_) {
    file_ = std::fopen(UserFile("timing.txt").Text(), "w");
    if (!file_) {
      // A file that fails to open turns the log off for the rest of its life.
      on_ = false;
      return;
    }
  }
  const size_t count = labels_.size();
  // header_count_ starts at 0, so the first written line always gets a header.
  if (count != header_count_) {
    for (size_t i = 0; i < count; ++i)
      std::fprintf(file_, "%s%c", labels_[i], i + 1 < count ? '\t' : '\n');
    header_count_ = count;
  }
  for (size_t i = 0; i < count; ++i) {
    char text[64];
    FormatValue(values_[i], text, sizeof text);
    std::fprintf(file_, "%s%c", text, i + 1 < count ? '\t' : '\n');
  }
  std::fflush(file_);
}

}  // namespace molt
