// The disk-cache reader (type 'b'): a Reader over a memory-mapped ".baff" file that keeps
// every decoded frame of a source reader. A cached frame is served by pointing an image buffer
// at its record (no copy); a frame not yet cached is read from the source, copied into its
// record and then served from there. Without a source (a ".baff" opened as footage) only
// cached frames are served. Thread-safe: cached frames are only read, and a source that is not
// thread-safe is read under a lock. Buffers made over records are valid while the reader lives.
#pragma once

#include <cstdint>
#include <mutex>

#include "foundation/mapped_file.h"
#include "imaging/readers/reader.h"
#include "mediaio/baff/baff_format.h"

namespace molt {

class BAFFReader : public Reader {
 public:
  BAFFReader() = default;
  ~BAFFReader() override;

  // A new cache file for the source; the source belongs to this reader from then on (also
  // when the file cannot be made: ReleaseSource gives it back).
  bool Create(const StringBuf& footage_name, const StringBuf& cache_path, Reader* source,
              const PixelAccess& layout, int32_t frame_count);
  // After Open of an existing file: adopts the source when the file was made for this footage
  // with this layout and frame count. A source file changed since the cache's time empties
  // the presence table and records the new time.
  bool Attach(const StringBuf& footage_name, Reader* source, const PixelAccess& layout,
              int32_t frame_count);
  // Hands the source back (the reader no longer deletes it).
  Reader* ReleaseSource();

  bool Open(StringBuf& cache_path) override;
  void SetWriteIndex(bool) override {}
  int32_t Width() const override;
  int32_t Height() const override;
  double FrameRate() const override;
  double Aspect() const override;
  int32_t FrameCount() const override;
  int32_t TypeCode() const override { return 'b'; }
  bool IsThreadSafe() const override { return true; }
  int32_t ConfirmRelocation(void* parent_window, StringBuf& file_name) override;
  ImgBuffer* ReadFrame(int32_t index, const FrameReadParams& params) override;
  char* FrameFileName(int32_t index) const override;
  int32_t FirstFileNumber() const override;

  // The per-frame presence flags and the file's size.
  int32_t PresentCount() const;
  bool Present(int32_t frame) const;
  int64_t FileBytes() const { return file_.size(); }
  void ForgetFrames();
  const StringBuf& cache_path() const { return cache_path_; }
  Reader* source() const { return source_; }

 private:
  bool MapAndCheck();
  ImgBuffer* OverRecord(int32_t index) const;
  ImgBuffer* Placeholder() const;
  void TakeSource(const StringBuf& footage_name, Reader* source);

  Reader* source_ = nullptr;
  bool source_parallel_ = true;
  StringBuf cache_path_;
  std::mutex source_lock_;
  MappedFile file_;
  BaffHeader header_;
  uint8_t* table_ = nullptr;
  uint8_t* records_ = nullptr;
};

// Whether a cache file is open in a reader of this process (such a file is never deleted to
// make room).
bool BaffFileInUse(const char* cache_path);

}  // namespace molt
