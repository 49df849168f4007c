// Reading a source frame for the fetcher (the source memo, the read lock or semaphore,
// separate alpha), the size of the cached frames and the check of cached frames against
// changed shot settings; see fetcher.h.
#include <cmath>
#include <cstdlib>

#include "foundation/error_log.h"
#include "imaging/buffers/buffer_create.h"
#include "imaging/fetch/fetcher.h"
#include "imaging/frame_cache_budget.h"
#include "scene/pref_globals.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"

namespace molt {

namespace {

using CacheLock = std::lock_guard<std::recursive_mutex>;

// Integers equal, doubles equal and not NaN.
bool SameParams(const FrameReadParams& a, const FrameReadParams& b) {
  return a.wantAlpha == b.wantAlpha && a.depthMode == b.depthMode && a.rangeAdjust == b.rangeAdjust;
}

}  // namespace

// A copy of a memorised image for one use: a view sharing its samples when it has direct
// access (half and float views keep the white scale), else a clone, so that footage without
// direct pixel access (an empty placeholder) is still read, not counted as a failed read.
ImgBuffer* Fetcher::MemoCopy(ImgBuffer* image) const {
  if (ImgBuffer* alias = NewImgBufferAlias(image)) return alias;
  return image->Clone();
}

ImgBuffer* Fetcher::ReadFrame(const FetchRequest& request) {
  const FrameReadParams params = request.ReadParams();
  {
    std::lock_guard<std::mutex> memo(memo_lock_);
    if (memo_enabled_ && memo_image_ && memo_frame_ == request.frame &&
        SameParams(memo_params_, params)) {
      if (ImgBuffer* copy = MemoCopy(memo_image_)) return copy;
    }
  }
  ImgBuffer* image = ReadThroughReader(request);
  if (reader_ && image && sep_alpha_.mode != 0 && params.wantAlpha) {
    char* file = reader_->FrameFileName(request.frame);
    StringBuf frame_name(file && *file ? file : footage_name_.Text());
    std::free(file);
    sep_alpha_.ApplyToFrame(image, request.frame, frame_name, true);
  }
  std::lock_guard<std::mutex> memo(memo_lock_);
  if (!memo_enabled_ || !image) return image;
  memo_frame_ = request.frame;
  memo_params_ = params;
  if (memo_image_) memo_image_->Release();
  memo_image_ = image;
  image->AddRef();
  return MemoCopy(image);
}

ImgBuffer* Fetcher::ReadThroughReader(const FetchRequest& request) {
  return GatedRead(request.frame, request.ReadParams());
}

ImgBuffer* Fetcher::ReadDirect(int32_t index, const FrameReadParams& params) {
  return GatedRead(index, params);
}

ImgBuffer* Fetcher::GatedRead(int32_t index, const FrameReadParams& params) {
  if (!reader_) return nullptr;
  // A reader that throws (out of memory in a decoder) reads nothing; the frame becomes a
  // placeholder like any unreadable one.
  auto read = [&]() -> ImgBuffer* {
    try {
      return reader_->ReadFrame(index, params);
    } catch (...) {
      LogError("A footage reader failed while reading a frame.");
      return nullptr;
    }
  };
  if (Cached().read_one_frame.load()) {
    std::lock_guard<std::mutex> one_at_a_time(read_lock_);
    return read();
  }
  reads_.acquire();
  ImgBuffer* image = read();
  reads_.release();
  return image;
}

void Fetcher::SetSourceMemo(bool on) {
  std::lock_guard<std::mutex> memo(memo_lock_);
  memo_enabled_ = on;
  memo_frame_ = -1;
  if (!on) {
    memo_params_ = FrameReadParams{};
    if (memo_image_) memo_image_->Release();
    memo_image_ = nullptr;
  }
}

int32_t Fetcher::CachedWidth() const {
  CacheLock lock(FrameCacheMutex());
  const int32_t n = cache_.lowest();
  return n >= 0 && cache_.Present(n) ? cache_.ImageAt(n)->Wid() : kNothingCachedSize;
}

int32_t Fetcher::CachedHeight() const {
  CacheLock lock(FrameCacheMutex());
  const int32_t n = cache_.lowest();
  return n >= 0 && cache_.Present(n) ? cache_.ImageAt(n)->Hei() : kNothingCachedSize;
}

int32_t Fetcher::CheckCachedFrames(const ShotAxs& shots, int32_t shot, bool evict) {
  const SceneStore& scene = shots.scene();
  const int32_t mode = SafeStoreInt(scene, 0, SHOT, shot, SHOT_INTLC);
  const int32_t f = mode == 1 || mode == 2 ? 2 : 1;
  const int32_t first = SafeStoreInt(scene, 0, SHOT, shot, SHOT_START) / f;
  const int32_t last = SafeStoreInt(scene, 0, SHOT, shot, SHOT_END) / f;
  if (evict) Pause();
  int32_t count = 0;
  {
    QueueLock queue(queue_lock_);
    CacheLock lock(FrameCacheMutex());
    if (evict) frame_count_ = last - first + 1;
    // Only cached frames are looked at, so a huge range costs nothing.
    for (int32_t n = cache_.lowest(); n >= 0 && n <= cache_.highest(); ++n) {
      if (!cache_.Present(n)) continue;
      bool stale = n < first || n > last;
      if (!stale) {
        const FetchRequest fresh(shots, shot, n * f, EARLY_STAGE);
        stale = !FetchRequest::Equals(fresh, *cache_.RequestAt(n));
      }
      if (!stale) continue;
      ++count;
      if (evict) cache_.Remove(n);
    }
    if (evict) cache_.FixBounds();
  }
  if (evict) Resume();
  return count;
}

}  // namespace molt
