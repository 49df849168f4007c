/*
 * Passes each row of the target rectangle through the colour-table services. PrepareRowTarget
 * chooses where rows are written, ColorTableTask reads each row from src, applies the table in
 * place in a scratch row and writes it to the target, and FinishRowTarget settles which buffer is
 * returned. Float kinds go as 3-float pixels through apply_float, and all others go as 16-bit RGBA
 * through apply16. Every worker owns a slice of each scratch vector, chosen by its worker number,
 * so chunks run concurrently without sharing rows.
 */
#include "imaging/filters/apply_color_table.h"

#include <algorithm>
#include <vector>

#include "foundation/thread_pool.h"
#include "imaging/filters/row_target.h"
#include "imaging/requests/request_tables.h"

namespace molt {

namespace {

class ColorTableTask : public ParallelTask {
 public:
  ColorTableTask(const ColorTableServices& services, const void* table, ImgBuffer* src, const RowTarget& target,
                 int32_t workers)
      : services_(services), table_(table), src_(src), target_(target),
        width_(target.rect.right - target.rect.left), floats_(src->FloatKind() != 0),
        white_(src->WhiteScale()) {
    // One scratch row per worker, either 3 floats or 4 words per pixel: 4 workers and width 100
    // give 1200 floats.
    if (floats_) float_rows_.resize(size_t(workers) * width_ * 3);
    else word_rows_.resize(size_t(workers) * width_ * 4);
    // Alpha is copied only into a separate destination with alpha mode 1; when writing in place it
    // is already there.
    if (target.dst != src && src->AlphaMode() == 1) alpha_rows_.resize(size_t(workers) * width_);
  }

  void Run(int32_t start, int32_t count, int32_t worker) override {
    const int32_t left = target_.rect.left;
    // start and count are row offsets from the rectangle's top, as ParallelFor hands them out over
    // 0..h.
    for (int32_t y = target_.rect.top + start; y < target_.rect.top + start + count; ++y) {
      if (floats_) {
        float* row = float_rows_.data() + size_t(worker) * width_ * 3;
        src_->GetRowFloat(left, y, width_, row);
        // The table maps normalised values (1 = white); float samples are stored over the
        // white scale.
        if (white_ != 1)
          for (int32_t i = 0; i < 3 * width_; ++i) row[i] *= white_;
        services_.apply_float(table_, row, row, width_);
        // A white scale of 0 skips the division, which would otherwise divide by zero.
        if (white_ != 1 && white_ != 0)
          for (int32_t i = 0; i < 3 * width_; ++i) row[i] /= white_;
        target_.dst->SetRowFloat(left, y, width_, row);
      } else {
        uint16_t* row = word_rows_.data() + size_t(worker) * width_ * 4;
        src_->GetRowRGBA64(left, y, width_, row);
        services_.apply16(table_, row, row, width_);
        target_.dst->SetRowRGBA64(left, y, width_, row);
      }
      if (!alpha_rows_.empty()) {
        uint8_t* a = alpha_rows_.data() + size_t(worker) * width_;
        src_->GetAlphaRow(left, y, width_, a);
        target_.dst->SetAlphaRow(left, y, width_, a);
      }
    }
  }

 private:
  const ColorTableServices& services_;
  const void* table_;
  ImgBuffer* src_;
  const RowTarget& target_;
  int32_t width_;
  bool floats_;
  float white_;
  std::vector<float> float_rows_;
  std::vector<uint16_t> word_rows_;
  std::vector<uint8_t> alpha_rows_;
};

}  // namespace

bool CanApplyColorTable(const FetchRequest& request) {
  const ColorTableServices* services = ColorTables();
  return request.colorTable && services && services->apply16 && services->apply_float;
}

ImgBuffer* ApplyColorTable(bool parallel, ImgBuffer* src, int32_t* keep_source, const FetchRequest& request) {
  if (!src || !CanApplyColorTable(request)) return src;
  const RowTarget target = PrepareRowTarget(src, *keep_source);
  const int32_t h = target.rect.bottom - target.rect.top;
  // At least one scratch slice even with no pool, because the serial call runs as worker 0.
  const int32_t workers = std::max(1, PoolWorkerCount());
  ColorTableTask task(*ColorTables(), request.colorTable, src, target, workers);
  // Chunks of at least 16 rows, otherwise about eight per worker: 1080 rows with 4 workers give
  // 1080 / 32 = 33 rows per chunk.
  if (parallel && PoolWorkerCount() > 0) ParallelFor(task, 0, h, std::max(16, h / (8 * workers)));
  else task.Run(0, h, 0);
  return FinishRowTarget(src, target, keep_source);
}

}  // namespace molt
