/*
 * Implements the .baff disk-cache reader. Create plans and maps a new file for a source reader;
 * Open maps an existing one and Attach then adopts a matching source. Both go through MapAndCheck,
 * which validates the header and registers the path in a process-wide multiset that BaffFileInUse
 * queries. ReadFrame serves a frame from its record when its presence byte is set, otherwise reads
 * it from the source, copies it into the record and sets the byte with release ordering, which
 * Present's acquire load pairs with.
 */
#include "mediaio/baff/baff_reader.h"

#include <strings.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "foundation/check.h"
#include "foundation/file_utils.h"
#include "imaging/buffers/buffer_create.h"
#include "imaging/buffers/placeholder_buffers.h"

namespace molt {

namespace {

std::mutex g_open_lock;
// Allocated once and never destroyed, so it can still be reached from destructors that run at
// exit; a multiset, since several readers may map the same path.
std::multiset<std::string>& OpenFiles() {
  static auto* files = new std::multiset<std::string>;
  return *files;
}

void NoteOpen(const StringBuf& path, bool open) {
  std::lock_guard<std::mutex> hold(g_open_lock);
  if (open) {
    OpenFiles().insert(path.Text());
  } else if (auto it = OpenFiles().find(path.Text()); it != OpenFiles().end()) {
    OpenFiles().erase(it);
  }
}

bool SameLayout(const PixelAccess& a, const PixelAccess& b) {
  return a.sampleType == b.sampleType && a.bytesPerSample == b.bytesPerSample &&
         a.channels == b.channels && a.width == b.width && a.height == b.height &&
         a.rowStride == b.rowStride && a.hasAlpha == b.hasAlpha && a.alphaStride == b.alphaStride;
}

// A buffer of the layout's class borrowing `pixels`; null for a layout no class has.
ImgBuffer* BufferOver(const PixelAccess& l, uint8_t* pixels) {
  // Depth codes 0 to 3 choose the constructor; 16-bit and half samples are handed over as uint16_t
  // words, float samples as floats. Any other code yields null.
  const bool colour = l.channels == 3;
  switch (l.sampleType) {
    case 0: return colour ? NewGeneric24OrEmpty(l.width, l.height, pixels) : NewMono24OrEmpty(l.width, l.height, pixels);
    case 1: {
      auto* words = reinterpret_cast<uint16_t*>(pixels);
      return colour ? NewGeneric48OrEmpty(l.width, l.height, words) : NewMono48OrEmpty(l.width, l.height, words);
    }
    case 2: {
      auto* words = reinterpret_cast<uint16_t*>(pixels);
      return colour ? NewGenericHalfOrEmpty(l.width, l.height, 1.0f, words)
                    : NewMonoHalfOrEmpty(l.width, l.height, 1.0f, words);
    }
    case 3: {
      auto* floats = reinterpret_cast<float*>(pixels);
      return colour ? NewGenericFloatOrEmpty(l.width, l.height, 1.0f, floats)
                    : NewMonoFloatOrEmpty(l.width, l.height, 1.0f, floats);
    }
    default: return nullptr;
  }
}

}  // namespace

bool BaffFileInUse(const char* cache_path) {
  std::lock_guard<std::mutex> hold(g_open_lock);
  return OpenFiles().count(cache_path) > 0;
}

BAFFReader::~BAFFReader() {
  // Only a mapped file was registered by MapAndCheck, so only then is one entry removed.
  if (file_.IsOpen()) NoteOpen(cache_path_, false);
  file_.Close();
  // The source is owned until ReleaseSource hands it back.
  delete source_;
}

Reader* BAFFReader::ReleaseSource() {
  Reader* s = source_;
  source_ = nullptr;
  return s;
}

void BAFFReader::TakeSource(const StringBuf& footage_name, Reader* source) {
  source_ = source;
  source_parallel_ = source->IsThreadSafe();
  SetName(footage_name);
  SetClient(source->Client());
}

// Checks the mapped header, and that a buffer of the layout's class has the header's row
// stride, so that records can be served as buffers; sets the table and record pointers.
bool BAFFReader::MapAndCheck() {
  // A cache of no frames is never made; refusing it also spares the probe buffer below.
  if (!header_.Read(file_.data(), file_.size()) || header_.frameCount <= 0) return false;
  PixelAccess probe{};
  // A throwaway buffer over the first record shows whether the buffer class lays its rows out as
  // the header says.
  uint8_t* pixels = file_.data() + header_.firstRecord;
  ImgBuffer* buffer = BufferOver(header_.layout, pixels);
  if (!buffer) return false;
  bool fits = buffer->GetPixelAccess(&probe, nullptr, nullptr) && probe.rowStride == header_.layout.rowStride &&
              int64_t{probe.rowStride} * probe.height == header_.pixelBytes;
  buffer->Release();
  if (!fits) return false;
  table_ = file_.data() + header_.tableOffset;
  records_ = file_.data() + header_.firstRecord;
  // Registered only on success, matching the destructor's removal.
  NoteOpen(cache_path_, true);
  return true;
}

bool BAFFReader::Create(const StringBuf& footage_name, const StringBuf& cache_path, Reader* source,
                        const PixelAccess& layout, int32_t frame_count) {
  if (file_.IsOpen() || !source) return false;
  // The source is taken before any check, so on each failure below the caller gets it back only
  // through ReleaseSource.
  TakeSource(footage_name, source);
  cache_path_ = cache_path;
  BaffHeader h;
  if (!h.Plan(layout, frame_count)) return false;
  h.frameRate = source->FrameRate();
  h.aspect = source->Aspect();
  h.firstFileNumber = source->FirstFileNumber();
  GetFileWriteTime(footage_name.Text(), &h.sourceTime);
  h.sourcePath = footage_name.Text();
  if (!file_.CreateNew(cache_path.Text(), h.FileSize())) return false;
  // MapAndCheck reads this header back from the mapping, so a new file goes through the same
  // checks as an opened one.
  h.Write(file_.data());
  if (!MapAndCheck()) {
    file_.Close();
    // A file that fails the check is deleted rather than left for a later Open.
    std::remove(cache_path.Text());
    return false;
  }
  // Every frame starts absent, whatever the new file's bytes hold.
  std::memset(table_, 0, static_cast<size_t>(header_.frameCount));
  return true;
}

bool BAFFReader::Open(StringBuf& cache_path) {
  if (!MOLT_CHECK(!source_) || file_.IsOpen()) return false;
  source_parallel_ = true;
  cache_path_ = cache_path;
  // A file too small for a header is refused before mapping.
  if (GetFileSize64(cache_path.Text()) < kBaffHeaderSize) return false;
  if (!file_.OpenExisting(cache_path.Text())) return false;
  if (!MapAndCheck()) {
    file_.Close();
    return false;
  }
  ReadMetaFile(cache_path.Text());
  return true;
}

bool BAFFReader::Attach(const StringBuf& footage_name, Reader* source, const PixelAccess& layout,
                        int32_t frame_count) {
  if (!file_.IsOpen() || !source) return false;
  // The stored path is matched case-insensitively; the frame count and layout must match exactly.
  if (strcasecmp(header_.sourcePath.c_str(), footage_name.Text()) != 0 ||
      header_.frameCount != frame_count || !SameLayout(header_.layout, layout))
    return false;
  uint64_t now = 0;
  GetFileWriteTime(footage_name.Text(), &now);
  if (now != header_.sourceTime) {
    // The footage changed: every frame is read again, and the cache now stands for this
    // version of it (otherwise every later opening would empty it once more).
    std::memset(table_, 0, static_cast<size_t>(header_.frameCount));
    header_.sourceTime = now;
    header_.Write(file_.data());
  }
  if (!MOLT_CHECK(!source_)) return false;
  TakeSource(footage_name, source);
  return true;
}

// Each property comes from the header when a file is mapped, else from the source, else a fixed
// fallback (1920×1080, 24 fps, 16:9, 10 frames, first number 0).
int32_t BAFFReader::Width() const { return file_.IsOpen() ? header_.layout.width : source_ ? source_->Width() : 1920; }
int32_t BAFFReader::Height() const { return file_.IsOpen() ? header_.layout.height : source_ ? source_->Height() : 1080; }
double BAFFReader::FrameRate() const { return file_.IsOpen() ? header_.frameRate : source_ ? source_->FrameRate() : 24; }
double BAFFReader::Aspect() const {
  return file_.IsOpen() ? header_.aspect : source_ ? source_->Aspect() : 1.7777777777777777;
}
int32_t BAFFReader::FrameCount() const { return file_.IsOpen() ? header_.frameCount : source_ ? source_->FrameCount() : 10; }
int32_t BAFFReader::FirstFileNumber() const {
  return file_.IsOpen() ? header_.firstFileNumber : source_ ? source_->FirstFileNumber() : 0;
}
int32_t BAFFReader::ConfirmRelocation(void* parent, StringBuf& file_name) {
  return source_ ? source_->ConfirmRelocation(parent, file_name) : 0;
}
char* BAFFReader::FrameFileName(int32_t index) const { return source_ ? source_->FrameFileName(index) : nullptr; }

int32_t BAFFReader::PresentCount() const { return file_.IsOpen() ? header_.frameCount : 0; }
bool BAFFReader::Present(int32_t frame) const {
  // The acquire load pairs with ReadFrame's release store, so a true result means the record's
  // copied bytes are visible to this thread.
  return file_.IsOpen() && frame >= 0 && frame < header_.frameCount &&
         std::atomic_ref<uint8_t>(table_[frame]).load(std::memory_order_acquire) != 0;
}
void BAFFReader::ForgetFrames() {
  // Only the presence bytes are cleared; stale record bytes are overwritten when each frame is
  // read again.
  if (file_.IsOpen()) std::memset(table_, 0, static_cast<size_t>(header_.frameCount));
}

ImgBuffer* BAFFReader::Placeholder() const {
  return new EmptyImgBuffer(Width(), Height());
}

ImgBuffer* BAFFReader::OverRecord(int32_t index) const {
  // index × recordSize is formed in 64 bits, since many large records can pass the int32 range.
  uint8_t* record = records_ + int64_t{index} * header_.recordSize;
  ImgBuffer* image = BufferOver(header_.layout, record);
  if (!image) return nullptr;
  if (header_.layout.hasAlpha) image->SetAlphaPlane(record + header_.alphaOffset, 0);
  image->SetSourceDepth(header_.layout.sampleType);
  return image;
}

ImgBuffer* BAFFReader::ReadFrame(int32_t index, const FrameReadParams& params) {
  // An unmapped reader or an out-of-range index gets an empty buffer of the reader's size rather
  // than null.
  if (!file_.IsOpen() || index < 0 || index >= header_.frameCount) return Placeholder();
  const bool floating = header_.layout.sampleType == 2 || header_.layout.sampleType == 3;
  if (Present(index)) {
    ImgBuffer* image = OverRecord(index);
    if (image && floating && params.rangeAdjust != 0)
      image->SetWhiteScale(static_cast<float>(std::pow(2.0, params.rangeAdjust * 0.5)));
    if (image) ApplyFrameMeta(image, index);
    return image;
  }
  if (!source_) return Placeholder();
  const int32_t type = header_.layout.sampleType;
  // The source is asked for the cache's alpha flag and depth; codes outside 1 to 3 are passed as
  // 0.
  FrameReadParams p = {header_.layout.hasAlpha, (type >= 1 && type <= 3) ? type : 0, params.rangeAdjust};
  ImgBuffer* read;
  if (source_parallel_) {
    read = source_->ReadFrame(index, p);
  } else {
    std::lock_guard<std::mutex> hold(source_lock_);
    read = source_->ReadFrame(index, p);
  }
  if (!read) return nullptr;
  PixelAccess got{};
  void* pixels = nullptr;
  uint8_t* alpha = nullptr;
  if (!read->GetPixelAccess(&got, &pixels, &alpha) || !pixels || !SameLayout(got, header_.layout)) {
    ApplyFrameMeta(read, index);
    return read;  // not of the cache's layout: served as it is, not cached
  }
  uint8_t* record = records_ + int64_t{index} * header_.recordSize;
  // pixelBytes is rowStride × height, the size MapAndCheck matched against the buffer class.
  std::memcpy(record, pixels, static_cast<size_t>(header_.pixelBytes));
  if (header_.alphaBytes > 0 && alpha)
    std::memcpy(record + header_.alphaOffset, alpha, static_cast<size_t>(header_.alphaBytes));
  // Set only after the copies, with release ordering, so another thread that sees 1 also sees the
  // bytes.
  std::atomic_ref<uint8_t>(table_[index]).store(1, std::memory_order_release);
  // Read before the source buffer is released, since the record buffer made next does not carry
  // it.
  const float white = read->WhiteScale();
  read->Release();
  ImgBuffer* image = OverRecord(index);
  // white != white holds only for NaN, so a NaN scale is carried over along with any value other
  // than 1.
  if (image && floating && (white != 1 || white != white)) image->SetWhiteScale(white);
  if (image) ApplyFrameMeta(image, index);
  return image;
}

}  // namespace molt
