// The Jacobi iterations over padded float planes; each row step is solver's DenoiseRowStep.
#include "mediaio/denoise/denoise.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/thread_pool.h"
#include "imaging/buffers/buffer_create.h"
#include "solver/float_kernels.h"

namespace molt {
namespace {

// Rows hold their samples 8 floats in, with room for the edge copies and the last group of 8.
constexpr int32_t kLead = 8;

// Three planes of stride floats a row: input holds f, current the present estimate u, next the
// estimate being computed; n is 3 x width samples.
struct Planes {
  int32_t width, height, n, stride;
  std::vector<float> input, current, next;
  // Row y's first sample sits kLead floats into the row, leaving room before it for EdgeCopies.
  float* Row(std::vector<float>& p, int32_t y) { return p.data() + size_t(y) * stride + kLead; }
};

// The first pixel's three samples go into the three floats before the row and the last pixel's
// into the three after, so at an edge a sample's same-channel neighbour, 3 floats away, is the
// edge pixel itself.
void EdgeCopies(float* row, int32_t n) {
  std::memcpy(row - 3, row, 3 * sizeof(float));
  std::memcpy(row + n, row + n - 3, 3 * sizeof(float));
}

class DenoiseTask : public ParallelTask {
 public:
  DenoiseTask(Planes& p, double strength, double damping, int32_t workers)
      : p_(p), s_(strength), w_(damping), maxima_(size_t(std::max(workers, 1)) * kSlot, 0.0) {}
  void Run(int32_t start, int32_t count, int32_t worker) override {
    double& worst = maxima_[size_t(worker) * kSlot];
    for (int32_t y = start; y < start + count; ++y) {
      // The rows above the first and below the last are the edge row itself; with height 1 both
      // neighbours are the row.
      const float* up = p_.Row(p_.current, y > 0 ? y - 1 : y);
      const float* down = p_.Row(p_.current, y + 1 < p_.height ? y + 1 : y);
      // Only current and input are read and only next's row y written, so rows can run in any
      // order or on any thread with the same result.
      const double change = DenoiseRowStep(up, p_.Row(p_.current, y), down, p_.n,
                                           p_.Row(p_.input, y), s_, w_, p_.Row(p_.next, y));
      worst = std::max(worst, change);
    }
  }
  double Largest() const {
    double worst = 0;
    // Steps by kSlot to visit only each worker's maximum.
    for (size_t i = 0; i < maxima_.size(); i += kSlot) worst = std::max(worst, maxima_[i]);
    return worst;
  }

 private:
  // One maximum per worker, 64 bytes apart.
  static constexpr size_t kSlot = 8;
  Planes& p_;
  double s_, w_;
  std::vector<double> maxima_;
};

}  // namespace

// Finer sample types allow more iterations and stop at a smaller change: 8-bit 100 and 1/2048,
// 16-bit 150 and 1/4096, float 200 and 1/8192.
void DenoiseLimits(const ImgBuffer& image, int* max_iterations, double* threshold) {
  if (image.FloatKind() != 0) {
    *max_iterations = 200;
    *threshold = 1.0 / 8192;
  } else if (image.Is16Bit()) {
    *max_iterations = 150;
    *threshold = 1.0 / 4096;
  } else {
    *max_iterations = 100;
    *threshold = 1.0 / 2048;
  }
}

// Iterations 0 to 5 use 0.6, as a float widened to double; later ones 0.8.
double DenoiseDamping(int iteration) { return iteration < 6 ? double(0.6f) : 0.8; }

ImgBuffer* DenoiseImage(ImgBuffer* image, double strength, bool in_place, bool parallel) {
  if (image == nullptr || image->Wid() <= 0 || image->Hei() <= 0) return nullptr;
  Planes p;
  p.width = image->Wid();
  p.height = image->Hei();
  p.n = 3 * p.width;
  // n + 34 rounded down to a multiple of 16 is at least n + 19 floats: 8 lead, n samples and 11
  // after. Width 10: n 30, stride 64.
  p.stride = (p.n + 34) / 16 * 16;
  // All three planes are allocated before the image is touched, so running out of memory returns
  // null with the input unchanged.
  try {
    const size_t size = size_t(p.stride) * p.height;
    p.input.assign(size, 0.0f);
    p.current.assign(size, 0.0f);
    p.next.assign(size, 0.0f);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  for (int32_t y = 0; y < p.height; ++y) {
    image->GetRowFloat(0, y, p.width, p.Row(p.input, y));
    // current starts as the input, with its edge copies filled.
    std::memcpy(p.Row(p.current, y), p.Row(p.input, y), p.n * sizeof(float));
    EdgeCopies(p.Row(p.current, y), p.n);
  }
  int limit = 0;
  double threshold = 0;
  DenoiseLimits(*image, &limit, &threshold);
  // 0 workers selects the serial path below.
  const int32_t workers = parallel ? PoolWorkerCount() : 0;
  for (int i = 0; i < limit; ++i) {
    DenoiseTask task(p, strength, DenoiseDamping(i), workers);
    if (workers > 0) {
      // About four chunks a worker: height 48 with 4 workers gives 3 rows a chunk, 16 chunks.
      const int32_t chunk = (p.height + 4 * workers - 1) / (4 * workers);
      ParallelFor(task, 0, p.height, chunk);
    } else {
      task.Run(0, p.height, 0);
    }
    // After the swap current holds the newest estimate, which is written out whether the loop
    // ended at the limit or at the threshold.
    std::swap(p.current, p.next);
    // Stops once no row changed by as much as the threshold in this iteration.
    if (task.Largest() < threshold) break;
  }
  ImgBuffer* result = image;
  if (in_place) {
    // The input is made private before its rows are overwritten below.
    image->MakePrivate();
  } else {
    result = NewImgBufferLike(p.width, p.height, image);
    // Null here also leaves the input unchanged.
    if (result == nullptr) return nullptr;
    result->CopyMetaFrom(image);
    // Any nonzero alpha mode gives the new image alpha mode 1 and the input's alpha rows.
    if (image->AlphaMode() != 0) {
      result->SetAlphaMode(1);
      std::vector<uint8_t> a(p.width);
      for (int32_t y = 0; y < p.height; ++y) {
        image->GetAlphaRow(0, y, p.width, a.data());
        result->SetAlphaRow(0, y, p.width, a.data());
      }
    }
  }
  // Only the three colour channels are written back; alpha stays as set above.
  for (int32_t y = 0; y < p.height; ++y) result->SetRowFloat(0, y, p.width, p.Row(p.current, y));
  return result;
}

}  // namespace molt
