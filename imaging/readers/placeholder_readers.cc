// NullReader and EmptyReader; see placeholder_readers.h.
#include "imaging/readers/placeholder_readers.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "imaging/buffers/placeholder_buffers.h"
#include "scene/pref_store.h"

namespace molt {

namespace {

// The parts of "empty_shot_%d_%d_%lg_%d_%lg", read as the C library's scanf would read them but
// refusing numbers that do not fit instead of leaving their value undefined. Each reader
// advances *p past what it read and fails when nothing could be read.
bool ReadInt(const char** p, int32_t* out) {
  char* end;
  // errno is cleared so that any ERANGE afterwards comes from this strtol call.
  errno = 0;
  long v = strtol(*p, &end, 10);
  // strtol accepts leading spaces and a sign. The range test also refuses values that fit a 64-bit
  // long but not int32, such as 3000000000.
  if (end == *p || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int32_t>(v);
  *p = end;
  return true;
}

bool ReadDouble(const char** p, double* out) {
  char* end;
  double v = strtod(*p, &end);
  // Fails only when no characters form a number; strtod accepts a sign, exponents, "inf" and
  // "nan".
  if (end == *p) return false;
  *out = v;
  *p = end;
  return true;
}

bool Expect(const char** p, char c) {
  // At the end of the text **p is the terminator, so a missing separator fails.
  if (**p != c) return false;
  ++*p;
  return true;
}

}  // namespace

// ---- NullReader

bool NullReader::Open(StringBuf&) { return true; }
int32_t NullReader::Width() const { return 1920; }
int32_t NullReader::Height() const { return 1080; }
// Read at each call, so a preference change shows at once.
double NullReader::FrameRate() const { return PrefDouble(kDefaultFpsPref); }
double NullReader::Aspect() const {
  // 1920 / 1080 ≈ 1.778.
  return static_cast<double>(Width()) / static_cast<double>(Height());
}
int32_t NullReader::FrameCount() const { return 10; }
int32_t NullReader::TypeCode() const { return kNullReaderType; }
bool NullReader::IsThreadSafe() const { return true; }
ImgBuffer* NullReader::ReadFrame(int32_t, const FrameReadParams&) {
  return new EmptyImgBuffer(Width(), Height());
}

// ---- EmptyReader

EmptyReader::EmptyReader()
    : width(1920),
      height(1080),
      frameCount(10),
      aspect(16.0 / 9.0),
      frameRate(PrefDouble(kDefaultFpsPref)),
      typeCode(kEmptyReaderType) {}

bool EmptyReader::Open(StringBuf& file_name) {
  const char* p = file_name.Text();
  // The text itself must begin with the prefix; no folder is skipped here.
  // "empty_shot_1280_720_-1_48_24" gives 1280 x 720, aspect −1, 48 frames, rate 24. Text after the
  // rate is not examined.
  if (strncmp(p, "empty_shot_", 11) != 0) return false;
  p += 11;
  int32_t w, h, frames;
  double a, rate;
  if (!ReadInt(&p, &w) || !Expect(&p, '_') || !ReadInt(&p, &h) || !Expect(&p, '_') ||
      !ReadDouble(&p, &a) || !Expect(&p, '_') || !ReadInt(&p, &frames) || !Expect(&p, '_') ||
      !ReadDouble(&p, &rate))
    return false;
  // Fields are stored only after every check, so a refused name leaves all defaults. The rate is
  // not range-checked.
  if (w <= 0 || h <= 0 || frames < 0) return false;
  width = w;
  height = h;
  frameCount = frames;
  frameRate = rate;
  // For aspect −1.5 at 1280 x 720: 1.778 × 1.5 ≈ 2.667. Zero or a positive value is stored as it
  // is.
  aspect = a < 0 ? static_cast<double>(w) / static_cast<double>(h) * -a : a;
  return true;
}

int32_t EmptyReader::Width() const { return width; }
int32_t EmptyReader::Height() const { return height; }
double EmptyReader::FrameRate() const { return frameRate; }
double EmptyReader::Aspect() const { return aspect; }
int32_t EmptyReader::FrameCount() const { return frameCount; }
int32_t EmptyReader::TypeCode() const { return typeCode; }
bool EmptyReader::IsThreadSafe() const { return true; }
ImgBuffer* EmptyReader::ReadFrame(int32_t, const FrameReadParams&) {
  return new EmptyImgBuffer(width, height);
}

}  // namespace molt
