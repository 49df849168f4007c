// The image-list and image-sequence reader: opening (list, sequence, relocation), frames,
// and the size survey. The relocation questions are in ifl_relocation.cc.
#include "imaging/readers/ifl_reader.h"

#include <strings.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "foundation/safe_save.h"
#include "imaging/buffers/img_capsule.h"
#include "imaging/buffers/placeholder_buffers.h"
#include "imaging/readers/image_file.h"
#include "imaging/sequences/file_numbers.h"
#include "scene/pref_store.h"

namespace molt {
namespace {

// A sequence name that does not open is tried once more after this wait: a file being
// copied in may appear a moment later.
constexpr int kRetryMilliseconds = 25;
// List lines longer than this are split (the rest is read as the next line).
constexpr int kListLineSize = 260;

// Opens the file for reading and closes it at once; this tells only that the file can be opened
// now.
bool CanOpen(const char* name) {
  std::FILE* f = std::fopen(name, "rb");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

bool CanOpenWithRetry(const char* name) {
  if (CanOpen(name)) return true;
  // Blocks the calling thread. ScanSequence calls this for every name, so the first missing number
  // always costs one 25 ms wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(kRetryMilliseconds));
  return CanOpen(name);
}

// The entry's file part (name and extension) in the list's drive and folder.
StringBuf InListFolder(const StringBuf& list_name, const char* entry) {
  StringBuf drive, folder, unused, base, ext;
  // Only the list's drive and folder are kept. Base and extension both land in `unused`, which the
  // next call overwrites.
  list_name.SplitPath(&drive, &folder, &unused, &unused);
  StringBuf(entry).SplitPath(&unused, &unused, &base, &ext);
  StringBuf out;
  out.MakePath(drive.Text(), folder.Text(), base.Text(), ext.Text());
  return out;
}

double ParseRate(const ImgBuffer& image) {
  double rate = 0;
  // The rational key wins when present: "30000/1001" gives about 29.97. An unparsable value or a
  // non-positive denominator leaves 0, and the other keys are then not tried.
  if (image.HasMeta("rational_framesPerSecond")) {
    double num = 0, den = 0;
    if (std::sscanf(image.MetaValue("rational_framesPerSecond"), "%lg/%lg", &num, &den) == 2 &&
        den > 0) {
      rate = num / den;
    }
  } else {
    // The first of these keys present decides the rate. An unparsable value gives 0 and does not
    // fall through to the next key.
    for (const char* key : {"double_framesPerSecond", "float_framesPerSecond", "framesPerSecond"}) {
      if (!image.HasMeta(key)) continue;
      if (std::sscanf(image.MetaValue(key), "%lg", &rate) != 1) rate = 0;
      break;
    }
  }
  // A negative, infinite or NaN rate becomes 0, meaning unknown.
  return (rate < 0 || !std::isfinite(rate)) ? 0 : rate;
}

// A buffer from ReadImageFile arrives with count 0. Raising it to 1 and releasing it runs the
// buffer's own release path.
void ReleaseBuffer(ImgBuffer* image) {
  image->AddRef();
  image->Release();
}

}  // namespace

int32_t TrailingFileNumber(const char* name) {
  StringBuf base;
  StringBuf(name).SplitPath(nullptr, nullptr, &base, nullptr);
  int32_t start = base.Length();
  while (start > 0 && base.Text()[start - 1] >= '0' && base.Text()[start - 1] <= '9') --start;
  if (start == base.Length()) return 0;
  int64_t value = 0;
  for (const char* p = base.Text() + start; *p; ++p) {
    // The value is at most INT32_MAX before each step, so `value * 10 + 9` fits in int64.
    // "img99999999999" gives INT32_MAX.
    value = value * 10 + (*p - '0');
    if (value > INT32_MAX) return INT32_MAX;
  }
  return static_cast<int32_t>(value);
}

IFLReader::~IFLReader() {
  for (char* entry : entries) std::free(entry);
}

void IFLReader::AppendEntry(const char* name) {
  // A null name becomes an empty entry. A copy that cannot be made is not appended.
  char* copy = strdup(name ? name : "");
  if (copy != nullptr) entries.Append(copy);
}

bool IFLReader::ReadList(const char* path) {
  std::FILE* f = std::fopen(path, "r");
  if (f == nullptr) return false;
  listPath.AssignText(path);
  char line[kListLineSize];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    // Mode lines are matched by prefix. "; PADDBL" is tested before "; PAD" because it also begins
    // with "; PAD". Any other ';' line is skipped, and the last mode line read wins.
    if (line[0] == ';') {
      if (std::strncmp(line, "; RESIZE", 8) == 0) {
        mode = kResize;
      } else if (std::strncmp(line, "; PADDBL", 8) == 0) {
        mode = kPadDouble;
      } else if (std::strncmp(line, "; PAD", 5) == 0) {
        mode = kPad;
      }
      continue;
    }
    size_t n = std::strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
    AppendEntry(line);
  }
  std::fclose(f);
  return true;
}

bool IFLReader::WriteList(const char* path) const {
  SafeSave save;
  if (!save.Begin(path)) return false;
  std::FILE* f = save.Stream();
  if (f == nullptr) return false;
  // Indexed by mode, so kNoMode writes no mode line.
  static const char* const kModeLines[] = {"", "; PAD\n", "; PADDBL\n", "; RESIZE\n"};
  const int32_t m = ListMode();
  if (m > 0 && m <= kResize) std::fputs(kModeLines[m], f);
  for (const char* entry : entries) std::fprintf(f, "%s\n", entry);
  return save.Commit();
}

void IFLReader::RelocateEntries(const StringBuf& list_name) {
  // Only the first entry is tested. Nothing changes when it opens where it is, or when the list's
  // folder lacks it too.
  if (entries.Count() == 0 || CanOpen(entries[0])) return;
  const StringBuf candidate = InListFolder(list_name, entries[0]);
  if (!CanOpen(candidate.Text())) return;
  for (char*& entry : entries) {
    // Every entry is moved into the list's folder, not only missing ones. An entry whose copy
    // fails keeps its old path.
    char* moved = strdup(InListFolder(list_name, entry).Text());
    if (moved == nullptr) continue;
    std::free(entry);
    entry = moved;
  }
  rewriteName = list_name;
  // State 1 makes ConfirmRelocation ask whether to rewrite the list at `list_name`.
  rewriteState = 1;
}

void IFLReader::ScanSequence(const char* first) {
  char name[kNameBufferSize];
  std::snprintf(name, sizeof name, "%s", first);
  while (CanOpenWithRetry(name)) {
    AppendEntry(name);
    // Stops at the first name that does not open even after the retry, or when the number cannot
    // be advanced within the buffer.
    if (!IncrementFileNumberInPlace(name, sizeof name)) break;
  }
}

bool IFLReader::TakeFirstImage() {
  const FrameReadParams params{0, 0, 0};
  ImgBuffer* image = ReadImageFile(entries[0], params);
  if (image == nullptr) return false;
  width = image->Wid();
  height = image->Hei();
  // Image aspect is width / height times the pixel aspect. For example, 720 x 480 with pixelAspect
  // 0.9 gives 1.5 × 0.9 = 1.35.
  aspect = height > 0 ? static_cast<double>(width) / height : 0;
  double pixel_aspect = 0;
  if (image->HasMeta("pixelAspect") &&
      std::sscanf(image->MetaValue("pixelAspect"), "%lg", &pixel_aspect) == 1 &&
      pixel_aspect > 0 && std::isfinite(pixel_aspect)) {
    aspect *= pixel_aspect;
  }
  frameRate = ParseRate(*image);
  ReleaseBuffer(image);
  return width > 0 && height > 0;
}

bool IFLReader::Open(StringBuf& file_name) {
  if (file_name.Empty()) return false;
  StringBuf drive, folder, base, ext;
  file_name.SplitPath(&drive, &folder, &base, &ext);
  if (strcasecmp(ext.Text(), ".ifl") == 0) {
    if (!ReadList(file_name.Text()) || entries.Count() == 0) return false;
    RelocateEntries(file_name);
  } else {
    ScanSequence(file_name.Text());
    if (entries.Count() == 0) return false;
    // On a successful write the caller's name becomes the list's, so the shot refers to the list.
    // On failure, state 2 makes ConfirmRelocation offer another location.
    if (PrefInt(kWriteIflPref) != 0) {
      StringBuf list_name;
      list_name.MakePath(drive.Text(), folder.Text(), base.Text(), "ifl");
      if (WriteList(list_name.Text())) {
        file_name = list_name;
      } else {
        rewriteName = list_name;
        rewriteState = 2;
      }
    }
  }
  // A list with a mode line has every frame measured. MeasureFrames then replaces the mode by 0 or
  // 1.
  if (ListMode() != kNoMode) {
    MeasureFrames();
  } else {
    // Without a mode, the first image alone gives the size; frames of another size are handled in
    // ReadFrame.
    if (!TakeFirstImage()) return false;
    frameCount = entries.Count();
  }
  // The side file is looked up by base name, so img0001.png and its written list img0001.ifl both
  // give img0001_meta.txt.
  ReadMetaFile(file_name.Text());
  firstFileNumber = TrailingFileNumber(entries[0]);
  return true;
}

void IFLReader::MeasureFrame(int32_t index) {
  const FrameReadParams params{0, 0, 0};
  Size size{0, 0};
  // An unreadable image is recorded as 0 x 0.
  if (ImgBuffer* image = ReadImageFile(entries[index], params)) {
    size = Size{image->Wid(), image->Hei()};
    ReleaseBuffer(image);
  }
  frameSizes[index] = size;
}

void IFLReader::MeasureFrames() {
  // Sizes are kept between calls and re-measured only when the entry count has changed.
  if (frameSizes.Count() != entries.Count()) {
    frameSizes.SetCount(entries.Count());
    for (int32_t i = 0; i < entries.Count(); ++i) MeasureFrame(i);
  }
  int32_t max_w = 0, max_h = 0, min_w = 1000000, min_h = 1000000;
  for (const Size& s : frameSizes) {
    if (s.w > max_w) max_w = s.w;
    if (s.h > max_h) max_h = s.h;
    if (s.w < min_w) min_w = s.w;
    if (s.h < min_h) min_h = s.h;
  }
  width = max_w;
  height = max_h;
  aspect = max_h > 0 ? static_cast<double>(max_w) / max_h : 0;
  frameCount = entries.Count();
  // An unreadable 0 x 0 entry makes the minimum differ, so the mode becomes kPad. Sizes 1920 x
  // 1080 and 1280 x 720 give 1920 x 1080 footage with mode 1.
  mode = (min_w == max_w && min_h == max_h) ? kNoMode : kPad;
}

ImgBuffer* IFLReader::ReadFrame(int32_t index, const FrameReadParams& params) {
  const int32_t count = entries.Count();
  // With one entry, any non-negative index reads that image.
  if (count == 1 && index >= 0) index = 0;
  if (index < 0 || index >= count) {
    // Out of range gives a blank frame of the footage size, or null when no size is known.
    return (width > 0 && height > 0) ? new EmptyImgBuffer(width, height) : nullptr;
  }
  ImgBuffer* image = ReadImageFile(entries[index], params);
  if (image == nullptr) return nullptr;
  ApplyFrameMeta(image, index);
  const int32_t w = image->Wid();
  const int32_t h = image->Hei();
  if (w == width && h == height) return image;
  if (w <= width && h <= height) {
    int32_t expected = kNoMode;
    // Moves the mode from 0 to 1 only. Concurrent callers all store the same value, and a list
    // already in mode 1 is left as it is.
    mode.compare_exchange_strong(expected, kPad, std::memory_order_relaxed);
    // A smaller image is centred: 1280 x 720 in 1920 x 1080 sits at offset (320, 180).
    return new ImgCapsule(image, width, height, (width - w) / 2, (height - h) / 2);
  }
  ReleaseBuffer(image);
  // An image larger in either dimension is freed, and a blank frame stands in for it.
  return new EmptyImgBuffer(width, height);
}

char* IFLReader::FrameFileName(int32_t index) const {
  if (index < 0 || index >= entries.Count()) return nullptr;
  // The copy is the caller's to free.
  return strdup(entries[index]);
}

}  // namespace molt
