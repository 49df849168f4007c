// IFLReader: footage made of still images, either an image list (".ifl": one image file a line,
// ';' comments, an optional "; PAD", "; PADDBL" or "; RESIZE" mode line) or a numbered
// sequence opened on its first image (img0001.png, img0002.png, ... until a number is missing).
// A sequence is written out as a list beside it when the "writeIFL" preference is on, and the
// caller's name becomes that list's.
//
// Frames are read with ReadImageFile (the single-image seam). Footage of one size reads each
// image as it is; a padded list (or a list whose images differ) has the size of its largest
// image and centres smaller ones in it; an image larger than the footage reads as blank.
//
// ReadFrame runs on several fetcher threads at once: it reads the entries and sizes, which do
// not change after Open, and its one write (mode 0 to 1) stores the same value from every
// thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/string_buf.h"
#include "foundation/tab.h"
#include "imaging/readers/reader.h"

namespace molt {

// Preference "writeIFL": write a list file when a sequence is opened (default on).
inline constexpr int32_t kWriteIflPref = 60;

class IFLReader : public Reader {
 public:
  // Texts of the relocation questions, and their title.
  static constexpr const char* kTitle = "Moltrave Image Sequence Reader";
  static constexpr const char* kRewriteQuestion =
      "The IFL's images are not at their original locations,\rbut have been found with the IFL "
      "itself. \rRe-write the IFL?";
  static constexpr const char* kCannotWrite =
      "The IFL file could not be written, select a new location?\r";

  enum Mode : int32_t { kNoMode = 0, kPad = 1, kPadDouble = 2, kResize = 3 };

  IFLReader() = default;
  ~IFLReader() override;

  bool Open(StringBuf& file_name) override;
  int32_t Width() const override { return width; }
  int32_t Height() const override { return height; }
  double FrameRate() const override { return frameRate; }
  double Aspect() const override { return aspect; }
  int32_t FrameCount() const override { return frameCount; }
  int32_t TypeCode() const override { return kIflReaderType; }
  bool IsThreadSafe() const override { return true; }
  int32_t ConfirmRelocation(void* parent_window, StringBuf& file_name) override;
  ImgBuffer* ReadFrame(int32_t index, const FrameReadParams& params) override;
  char* FrameFileName(int32_t index) const override;
  int32_t FirstFileNumber() const override { return firstFileNumber; }

  // Appends the list file's entries and takes its mode line; false when it cannot be read.
  bool ReadList(const char* path);
  // Writes the mode line and the entries (through SafeSave); false when it cannot be written.
  bool WriteList(const char* path) const;
  // The size survey: every entry's size (kept), then the largest as the footage size, and
  // mode 0 when all are equal, else 1.
  void MeasureFrames();
  void MeasureFrame(int32_t index);

  int32_t EntryCount() const { return entries.Count(); }
  const char* Entry(int32_t index) const { return entries[index]; }
  void AppendEntry(const char* name);
  int32_t ListMode() const { return mode.load(std::memory_order_relaxed); }
  int32_t RewriteState() const { return rewriteState; }
  const StringBuf& RewriteName() const { return rewriteName; }

 private:
  // Scans the numbered sequence that starts at `first`.
  void ScanSequence(const char* first);
  // Replaces each entry's folder by the list's when the first entry is missing and the list's
  // folder holds it.
  void RelocateEntries(const StringBuf& list_name);
  // Size, aspect and rate from the first image; false when it cannot be read.
  bool TakeFirstImage();

  std::atomic<int32_t> mode{kNoMode};
  int32_t width = 0;
  int32_t height = 0;
  double frameRate = 0;
  double aspect = 0;
  int32_t frameCount = 0;
  StringBuf rewriteName;
  int32_t rewriteState = 0;
  Tab<char*> entries;
  int32_t firstFileNumber = 0;
  StringBuf listPath;
  struct Size {
    int32_t w, h;
  };
  Tab<Size> frameSizes;
};

// The number that ends a name's base (before its extension): img0042.png gives 42; 0 when the
// base does not end in digits. Numbers beyond the int range give the int maximum.
int32_t TrailingFileNumber(const char* name);

}  // namespace molt
