// The display bitmap conversions; see display_bitmaps.h. Rows are converted in parallel
// chunks of at least 32 rows (16 chunks per pool worker when the frame is tall enough); each
// task writes only its own rows and its own scratch row.
#include "imaging/working/display_bitmaps.h"

#include <algorithm>

#include "foundation/thread_pool.h"
#include "imaging/working/work_images.h"

namespace molt {

namespace {

// Task flags: 2 interlaced, 1 the kept field is odd, 4 Windows byte order, 8 frame alpha.
constexpr int32_t kTaskInterlaced = 2;
constexpr int32_t kTaskOddField = 1;
constexpr int32_t kTaskWindowsOrder = 4;
constexpr int32_t kTaskAlpha = 8;

// Progressive modes give no flags; interlaced ones add the kept-field bit from KeptFieldIsOdd.
int32_t FieldFlags(int32_t field_mode, int32_t frame_number) {
  if (UsableFieldMode(field_mode) == 0) return 0;
  return kTaskInterlaced | KeptFieldIsOdd(field_mode, frame_number);
}

// The frame row shown on bitmap row r (top-down): each kept row twice when interlaced.
int32_t SourceRow(int32_t r, int32_t flags, int32_t h) {
  // Example with the odd field kept: rows 4 and 5 both show frame row 5; with the even field kept
  // both show row 4. With h = 5 and the odd field, row 4 would ask for row 5 and is clamped to 4.
  if (!(flags & kTaskInterlaced)) return r;
  return std::min((r & ~1) + (flags & kTaskOddField), h - 1);
}

// With no pool workers the whole frame is one chunk (1 row even for h = 0). Example: 4 workers
// give 64 chunks; h = 1080 needs 17 rows each, raised to the minimum 32.
int32_t ChunkRows(int32_t h) {
  const int32_t workers = PoolWorkerCount();
  if (workers <= 0) return std::max(h, 1);
  const int32_t per = 16 * workers;
  return std::max(32, (h + per - 1) / per);
}

// The block only grows; `bits` is re-pointed on every call because a resize can move the data.
uint8_t* Storage(DisplayBitmap* out, size_t bytes) {
  if (out->storage.size() < bytes) out->storage.resize(bytes);
  out->bits = out->storage.data();
  return out->storage.data();
}

// Bitmap row r (top-down) is written at byte offset (h - 1 - r) * row_bytes, giving the bottom-up
// layout. GetRowRGB24 writes straight into the padded row, and the padding bytes are left as they
// are.
class Dib24Task : public ParallelTask {
 public:
  Dib24Task(const ImgBuffer& frame, int32_t flags, uint8_t* bits, int64_t row_bytes)
      : frame_(frame), flags_(flags), bits_(bits), row_bytes_(row_bytes) {}
  void Run(int32_t start, int32_t count, int32_t) override {
    const int32_t h = frame_.Hei();
    for (int32_t r = start; r < start + count; ++r) {
      uint8_t* dst = bits_ + (h - 1 - r) * row_bytes_;
      frame_.GetRowRGB24(0, SourceRow(r, flags_, h), frame_.Wid(), dst);
    }
  }

 private:
  const ImgBuffer& frame_;
  int32_t flags_;
  uint8_t* bits_;
  int64_t row_bytes_;
};

class Dib32Task : public ParallelTask {
 public:
  // One scratch RGB row per worker (at least one), and an alpha row per worker only when alpha is
  // wanted.
  Dib32Task(const ImgBuffer& frame, int32_t flags, uint8_t* bits)
      : frame_(frame), flags_(flags), bits_(bits) {
    const size_t workers = std::max(PoolWorkerCount(), 1);
    rgb_.assign(workers, std::vector<uint8_t>(3 * static_cast<size_t>(frame.Wid())));
    if (flags & kTaskAlpha) alpha_.assign(workers, std::vector<uint8_t>(frame.Wid()));
  }
  void Run(int32_t start, int32_t count, int32_t thread_index) override {
    const int32_t w = frame_.Wid(), h = frame_.Hei();
    // The slot is clamped to the last buffer so the index stays within rgb_.
    const size_t slot = std::min<size_t>(thread_index, rgb_.size() - 1);
    uint8_t* rgb = rgb_[slot].data();
    for (int32_t r = start; r < start + count; ++r) {
      const int32_t from = SourceRow(r, flags_, h);
      frame_.GetRowRGB24(0, from, w, rgb);
      const uint8_t* alpha = nullptr;
      if (flags_ & kTaskAlpha) {
        frame_.GetAlphaRow(0, from, w, alpha_[slot].data());
        alpha = alpha_[slot].data();
      }
      // GetRowRGB24 rows are already in the 24-bit bitmap's blue, green, red order. Windows order
      // copies them as they are; the other order swaps bytes 0 and 2 so red comes first.
      uint8_t* dst = bits_ + static_cast<int64_t>(h - 1 - r) * 4 * w;
      const bool windows = (flags_ & kTaskWindowsOrder) != 0;
      for (int32_t i = 0; i < w; ++i) {
        dst[4 * i] = windows ? rgb[3 * i] : rgb[3 * i + 2];
        dst[4 * i + 1] = rgb[3 * i + 1];
        dst[4 * i + 2] = windows ? rgb[3 * i + 2] : rgb[3 * i];
        dst[4 * i + 3] = alpha ? alpha[i] : 255;
      }
    }
  }

 private:
  const ImgBuffer& frame_;
  int32_t flags_;
  uint8_t* bits_;
  std::vector<std::vector<uint8_t>> rgb_;
  std::vector<std::vector<uint8_t>> alpha_;
};

}  // namespace

// 40 is the size of the header itself; value-initialisation leaves compression and every other
// field 0.
BitmapInfoHeader DibHeader(int32_t width, int32_t height, int32_t bits) {
  BitmapInfoHeader header{};
  header.biSize = 40;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = static_cast<uint16_t>(bits);
  return header;
}

void MakeDIB24(const ImgBuffer& frame, int32_t frame_number, int32_t field_mode,
               DisplayBitmap* out) {
  const int32_t w = frame.Wid(), h = frame.Hei();
  // Rows are rounded up to a multiple of 4 bytes: w = 5 gives 15 + 3 = 18, masked down to 16.
  const int64_t row_bytes = (3 * int64_t{w} + 3) & ~int64_t{3};
  uint8_t* bits = Storage(out, static_cast<size_t>(row_bytes * h));
  out->header = DibHeader(w, h, 24);
  Dib24Task task(frame, FieldFlags(field_mode, frame_number), bits, row_bytes);
  // An empty frame skips the loop; `bits` still points at the (possibly empty) storage.
  if (h > 0) ParallelFor(task, 0, h, ChunkRows(h));
}

void MakeDIB32(const ImgBuffer& frame, int32_t frame_number, int32_t field_mode, int32_t flags,
               DisplayBitmap* out) {
  const int32_t w = frame.Wid(), h = frame.Hei();
  // 4-byte pixels need no row padding.
  uint8_t* bits = Storage(out, 4 * static_cast<size_t>(w) * h);
  out->header = DibHeader(w, h, 32);
  int32_t task_flags = FieldFlags(field_mode, frame_number);
  // The public flag bits are mapped onto the task's own bit values.
  if (flags & kDibWindowsOrder) task_flags |= kTaskWindowsOrder;
  if (flags & kDibFrameAlpha) task_flags |= kTaskAlpha;
  Dib32Task task(frame, task_flags, bits);
  if (h > 0) ParallelFor(task, 0, h, ChunkRows(h));
}

}  // namespace molt
