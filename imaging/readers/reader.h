// Reader: the interface through which every source of footage is read (image lists and
// numbered sequences, movies, camera raw footage through the reader servers, the disk cache,
// the media-framework libraries). A small common base keeps the footage's file name, the file's
// last-write time when the name was set, an opaque client mark (set by AcquireReader, tested by
// owners when they give the reader back) and the per-frame metadata read from the footage's
// "_meta.txt" side file.
//
// The slot order of the 22 virtual operations and the base fields are one contract for every
// file that reads footage: the reader libraries compile the same base, and the program calls
// the slots of readers that a library made. A reader is always destroyed through its virtual
// destructor, so that a library's reader is freed by the library's own code.
//
// Life of a reader: made by the factory, opened once (Open may rewrite the caller's name, as an
// image-list reader opened on one image of a sequence does), named by AcquireReader, used by one
// shot, given back (reader_cache.h). Width, Height, FrameRate, Aspect, FrameCount and TypeCode
// do not change after Open. ReadFrame runs on several threads at once only when IsThreadSafe
// says so; the metadata is read before the reader is shared and only read afterwards.
#pragma once

#include <cstdint>

#include "foundation/string_buf.h"
#include "foundation/tab.h"
#include "imaging/buffers/img_buffer.h"
#include "imaging/buffers/img_meta_list.h"

namespace molt {

// The second argument of ReadFrame; the reader-server client sends the same 16 bytes.
struct FrameReadParams {
  int32_t wantAlpha;   // non-zero: an alpha channel where the footage has one
  int32_t depthMode;   // the shot's source depth: the sample type the buffer should have
  double rangeAdjust;  // the shot's range adjustment of floating-point footage (f-stops)
};
static_assert(sizeof(FrameReadParams) == 16, "FrameReadParams is 16 bytes on the wire");

// Type codes (TypeCode): what kind of reader it is. '0' means no footage at all; 'i' and 'n'
// decide how separate alpha sequences are named.
enum ReaderType : int32_t {
  kNullReaderType = '0',
  kEmptyReaderType = 'e',
  kIflReaderType = 'i',
  kAviReaderType = 'a',
  kBaffReaderType = 'b',
  kDngReaderType = 'n',
  kVazResReaderType = 'P',
  kMediaFoundationReaderType = 'm',
  kDirectShowReaderType = 'd',
  kQuickTimeReaderType = 'q',
};

class Reader {
 public:
  Reader() = default;
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // 0: frees the name and the per-frame metadata.
  virtual ~Reader();
  // 1, 2: the client mark.
  virtual void* Client() const;
  virtual void SetClient(void* client);
  // 3: stores the name and the file's last-write time (0 when the name is empty or the file
  // cannot be looked at).
  virtual void SetName(const StringBuf& file_name);
  // 4
  virtual void GetName(StringBuf* out) const;
  // 5: the name equals the stored one byte for byte (case matters).
  virtual bool IsSameFile(const StringBuf& file_name) const;
  // 6: false for an empty name; true for a generated empty shot (file part beginning with
  // "empty_shot_") without looking at the disk; else whether the file's last-write time still
  // equals the stored one.
  virtual bool IsUnchangedOnDisk() const;
  // 7: reads the side file "<base>_meta.txt" beside the footage (frame_meta_file.h) and
  // appends its frames' metadata.
  virtual void ReadMetaFile(const char* footage_name);
  // 8: merges frame `index`'s metadata into the buffer; nothing for a null buffer, an index
  // outside the metadata or a frame without any.
  virtual void ApplyFrameMeta(ImgBuffer* image, int32_t index) const;
  // 9: opens the footage; false on failure.
  virtual bool Open(StringBuf& file_name) = 0;
  // 10: the "writeIndex" preference for readers that keep files beside the footage; ignored
  // by the base.
  virtual void SetWriteIndex(bool write_index);
  // 11 to 16
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  // Frames per second, 0 when unknown.
  virtual double FrameRate() const = 0;
  // Image aspect: width / height times the pixel aspect.
  virtual double Aspect() const = 0;
  virtual int32_t FrameCount() const = 0;
  virtual int32_t TypeCode() const = 0;
  // 17: whether ReadFrame may run on several threads at once; base: false.
  virtual bool IsThreadSafe() const;
  // 18: called by shot set-up right after the reader was acquired for a user's choice: -1 the
  // user cancelled, 0 nothing changed, 1 the name was changed. Base: 0.
  virtual int32_t ConfirmRelocation(void* parent_window, StringBuf& file_name);
  // 19: frame `index` (0 = the first) as a new buffer whose one reference the caller holds,
  // or null when it cannot be read.
  virtual ImgBuffer* ReadFrame(int32_t index, const FrameReadParams& params) = 0;
  // 20: the file name of a frame, from malloc (the caller frees it), or null. Base: null.
  virtual char* FrameFileName(int32_t index) const;
  // 21: the number in the first frame's file name; base: 0.
  virtual int32_t FirstFileNumber() const;

  // The metadata of frame `index`, or null. For tests and diagnostics.
  int32_t FrameMetaCount() const { return frameMeta.Count(); }
  const ImgMetaList* FrameMeta(int32_t index) const;

 protected:
  void* client = nullptr;
  StringBuf name;
  uint64_t fileTime = 0;
  Tab<ImgMetaList*> frameMeta;
};

// Whether the file part of a name (after its last slash or backslash and a leading drive)
// begins with "empty_shot_": a generated empty shot, described entirely by its name.
bool IsEmptyShotName(const char* file_name);

}  // namespace molt
