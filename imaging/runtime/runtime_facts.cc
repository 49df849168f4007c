// A shot runtime's facts (sizes, counts, file names, the valid region) and its cache
// operations; see shot_runtime.h.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "imaging/readers/disk_cache_seam.h"
#include "imaging/shot_runtime.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"

namespace molt {

namespace {

// The copy is allocated with malloc, so the caller releases it with free, like the reader names
// freed in FrameSourceName. The result is null when allocation fails.
char* CopyText(const char* text) {
  const size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

}  // namespace

// Prefers the size the fetcher has cached. Only when that is no larger than kNothingCachedSize
// does it fetch the shot's start frame to measure it. A shot without a fetcher, or a failed fetch,
// reports the default size.
void ShotRuntime::FrameSize(int32_t* width, int32_t* height) {
  if (!fetcher_) {
    *width = kDefaultWidth;
    *height = kDefaultHeight;
    return;
  }
  *width = fetcher_->CachedWidth();
  *height = fetcher_->CachedHeight();
  if (*width > Fetcher::kNothingCachedSize) return;
  // Nothing cached yet: measure a frame (the one the shot starts at).
  ImgBuffer* image = FetchFrame(ShotInt(SHOT_START, 0) / FieldsPerFrame(), 0);
  *width = image ? image->Wid() : kDefaultWidth;
  *height = image ? image->Hei() : kDefaultHeight;
  // Drops the reference FetchFrame handed out.
  if (image) image->Release();
}

// Each call runs FrameSize, which may fetch a frame when nothing is cached yet.
int32_t ShotRuntime::Width() {
  int32_t w, h;
  FrameSize(&w, &h);
  return w;
}

int32_t ShotRuntime::Height() {
  int32_t w, h;
  FrameSize(&w, &h);
  return h;
}

int32_t ShotRuntime::ReaderWidth() const { return reader_ ? reader_->Width() : kDefaultWidth; }
int32_t ShotRuntime::ReaderHeight() const { return reader_ ? reader_->Height() : kDefaultHeight; }
int32_t ShotRuntime::ReaderFrameCount() const {
  return reader_ ? reader_->FrameCount() : kDefaultFrameCount;
}
int32_t ShotRuntime::FrameCount() const {
  // This count is in working frames: 50 source frames of an interlaced shot give 100, while
  // ReaderFrameCount stays at 50.
  return reader_ ? reader_->FrameCount() * FieldsPerFrame() : kDefaultFrameCount;
}
int32_t ShotRuntime::StoredFrameCount() const {
  // This count is read from the scene's stored frame count, not from the reader.
  return ShotInt(SHOT_FRAMECNT, 0) * FieldsPerFrame();
}
int32_t ShotRuntime::FirstFileNumber() const {
  return reader_ ? reader_->FirstFileNumber() * FieldsPerFrame() : 0;
}

char* ShotRuntime::FrameFileName(int32_t frame) const {
  if (!reader_) return nullptr;
  // Turns a working frame into a source index, for example frame 7 of an interlaced shot into
  // index 3.
  const int32_t index = frame / FieldsPerFrame();
  if (index < 0 || index >= reader_->FrameCount()) return nullptr;
  return reader_->FrameFileName(index);
}

char* ShotRuntime::FrameSourceName(int32_t frame) const {
  if (!reader_) return nullptr;
  const int32_t index = frame / FieldsPerFrame();
  if (index < 0 || index >= reader_->FrameCount()) return nullptr;
  char* file = reader_->FrameFileName(index);
  // A null or empty file name from the reader falls back to the footage name.
  StringBuf main_name(file && *file ? file : footage_name_.Text());
  std::free(file);
  StringBuf alpha;
  // The result is null when the separate alpha yields no name or an empty one.
  if (!sep_alpha_.AlphaNameFor(index, main_name, &alpha) || alpha.Empty()) return nullptr;
  return CopyText(alpha.Text());
}

// Maps the image's valid rectangle to -1..1 coordinates of pixel centres. For example, with width
// 100, left 0 gives -0.99 and right 100 gives 0.99. A missing or empty image reports the whole
// frame, -1..1 on both axes.
void ShotRuntime::ValidRegion(int32_t frame, double out[4]) {
  ImgBuffer* image = FetchFrame(frame, 0);
  if (!image || image->Wid() <= 0 || image->Hei() <= 0) {
    out[0] = out[1] = -1;
    out[2] = out[3] = 1;
    if (image) image->Release();
    return;
  }
  ImgRect r;
  image->GetRect(&r);
  const double w = image->Wid(), h = image->Hei();
  out[0] = (r.left + 0.5) * 2 / w - 1;
  out[1] = (r.top + 0.5) * 2 / h - 1;
  out[2] = (r.right - 0.5) * 2 / w - 1;
  out[3] = (r.bottom - 0.5) * 2 / h - 1;
  image->Release();
}

int32_t ShotRuntime::CheckCachedFrames(bool evict) {
  return fetcher_ ? fetcher_->CheckCachedFrames(shots_, shot_, evict) : 0;
}

void ShotRuntime::DropUnwantedReads() {
  if (fetcher_) fetcher_->DropUnwantedReads();
}

void ShotRuntime::SetSourceMemo(bool on) {
  if (fetcher_) fetcher_->SetSourceMemo(on);
}

void ShotRuntime::CachePresence(std::vector<uint8_t>* out) const {
  if (fetcher_)
    fetcher_->cache().CopyPresence(out);
  else
    out->clear();
}

// Reports only for readers of kBaffReaderType when the disk cache offers flag counts. The shot
// range is clamped to 0..n as a half-open a..b, with END + 1 computed in 64 bits.
bool ShotRuntime::DiskCacheStatus(StringBuf* text) const {
  const DiskCacheServices* disk = DiskCache();
  if (!reader_ || reader_->TypeCode() != kBaffReaderType || !disk || !disk->flag_count)
    return false;
  const int32_t n = disk->flag_count(*reader_);
  const int32_t a = std::max(ShotInt(SHOT_START, 0), 0);
  const int32_t b = std::min(int64_t{ShotInt(SHOT_END, 0)} + 1, int64_t{n});
  int32_t in_range = 0, loaded = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (!disk->flag(*reader_, i)) continue;
    ++loaded;
    if (i >= a && i < b) ++in_range;
  }
  // A range shorter than two frames divides by 1. For example, n = 200 with 50 flagged frames all
  // inside 0..99 gives 50 % active and 25 % loaded.
  const double active = in_range * 100.0 / (b - a < 2 ? 1 : b - a);
  const double share = loaded * 100.0 / n;
  // Bytes are shown in units of 2^30.
  const double size = static_cast<double>(disk->bytes(*reader_)) / (1 << 30);
  // The second line, after a carriage return, appears only when the two percentages differ.
  if (!(active == share))
    text->Format("%.1lf GB disk cache, %.1lf%% loaded\r%.1lf%% of the active range", size, share,
                 active);
  else
    text->Format("%.1lf GB disk cache, %.1lf%% loaded", size, share);
  return true;
}

void ShotRuntime::ForgetDiskCache() {
  const DiskCacheServices* disk = DiskCache();
  if (reader_ && reader_->TypeCode() == kBaffReaderType && disk && disk->forget)
    disk->forget(*reader_);
}

}  // namespace molt
