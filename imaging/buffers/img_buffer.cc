// The ImgBuffer base: reference counting, alpha plane, metadata and the row operations that
// every class can build from its RGBA64 and RGB24 rows.
#include "imaging/buffers/img_buffer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/check.h"
#include "imaging/buffers/pixel_rows.h"

namespace molt {

namespace {

// The chunk in which the base converts rows through a local buffer (no allocation).
constexpr int32_t kChunk = 16;

// Whether a pixel of an RGB24 row is not black: the mask used for alpha without a plane.
inline uint8_t NotBlack(const uint8_t* bgr) { return (bgr[0] | bgr[1] | bgr[2]) ? 255 : 0; }

// x rounded to nearest, ties to even; false when that lies outside [0, limit).
bool RoundedIndex(double x, int32_t limit, int32_t* index) {
  // nearbyint rounds in the current rounding mode. The negated test also rejects NaN, whose
  // comparisons are all false. With limit 10, x = 2.5 gives 2, x = -0.4 gives index 0, and x = 9.5
  // rounds to 10 and is rejected.
  double r = std::nearbyint(x);
  if (!(r >= 0.0 && r < static_cast<double>(limit))) return false;
  *index = static_cast<int32_t>(r);
  return true;
}

}  // namespace

// Both outputs are zeroed first, so a failure leaves no stale stride or size.
bool SampleLayout(int32_t width, int32_t channels, int32_t height, int32_t sample_bytes,
                  int32_t* stride, int64_t* bytes) {
  *stride = 0;
  *bytes = 0;
  if (width < 0 || height < 0 || channels <= 0 || sample_bytes <= 0) return false;
  // Each row rounds up to a multiple of 4 samples: width 5 with 3 channels gives 15, then 16.
  int64_t samples = (static_cast<int64_t>(width) * channels + 3) & ~int64_t{3};
  if (samples > kMaxBufferBytes) return false;
  int64_t total = samples * height * sample_bytes;
  // The division confirms the product; for width 0 the test is skipped and the layout succeeds
  // with stride 0 and 0 bytes.
  if (samples != 0 && total / samples / sample_bytes != height) return false;
  if (total > kMaxBufferBytes) return false;
  *stride = static_cast<int32_t>(samples);
  *bytes = total;
  return true;
}

ImgBuffer::ImgBuffer(int32_t width, int32_t height) : wid(width), hei(height) {}

// The alpha plane goes first, then the owner's reference, then the metadata.
ImgBuffer::~ImgBuffer() {
  DropAlphaPlane();
  if (owner) owner->Release();
  delete meta;
}

void ImgBuffer::DropAlphaPlane() {
  // Only an owned plane is freed; resetting alphaOwned to 1 makes the next plane from SetAlphaMode
  // count as owned.
  if (alphaOwned && alpha) free(alpha);
  alpha = nullptr;
  alphaOwned = 1;
}

int32_t ImgBuffer::GetPixelAccess(PixelAccess*, void**, uint8_t**) { return 0; }

void ImgBuffer::MakePrivate() {}

void ImgBuffer::MakeAlphaPrivate() {
  if (alphaOwned || !alpha) return;
  // One byte per pixel; an empty plane still asks malloc for one byte.
  size_t bytes = static_cast<size_t>(wid) * static_cast<size_t>(hei);
  auto* copy = static_cast<uint8_t*>(malloc(bytes ? bytes : 1));
  if (!copy) return;  // keeps borrowing; the lender outlives the buffer through its owner
  memcpy(copy, alpha, bytes);
  alpha = copy;
  alphaOwned = 1;
}

ImgBuffer* ImgBuffer::Owner() const { return owner; }

void ImgBuffer::SetOwner(ImgBuffer* new_owner) {
  // AddRef comes before Release, so setting the current owner again cannot drop its last reference
  // in between.
  if (new_owner) new_owner->AddRef();
  if (owner) owner->Release();
  owner = new_owner;
}

int32_t ImgBuffer::SourceDepth() const { return srcDepth; }
void ImgBuffer::SetSourceDepth(int32_t depth) { srcDepth = depth; }
int32_t ImgBuffer::HasPixels() const { return 1; }
int32_t ImgBuffer::Wid() const { return wid; }
int32_t ImgBuffer::Hei() const { return hei; }

// These forms are only for classes that override them; the base stops with a failed check.
void ImgBuffer::GetRowHalf(int32_t, int32_t, int32_t, uint16_t*) const { MOLT_CHECK(0); }
void ImgBuffer::GetRow16(int32_t, int32_t, int32_t, uint16_t*) const { MOLT_CHECK(0); }
void ImgBuffer::SetRowHalf(int32_t, int32_t, int32_t, const uint16_t*) { MOLT_CHECK(0); }
void ImgBuffer::SetRow16(int32_t, int32_t, int32_t, const uint16_t*) { MOLT_CHECK(0); }

void ImgBuffer::GetRowFloat(int32_t x, int32_t y, int32_t n, float* row) const {
  // r is the reciprocal of the SetRowFloat scale, so both directions use the same factor for a
  // given white scale.
  const float r = 1.0f / (65535.0f * WhiteScale());
  // Sixteen pixels of RGBA64 at a time on the stack; x advances by done pixels, the float row by 3
  // x done.
  uint16_t rgba[4 * kChunk];
  for (int32_t done = 0; done < n; done += kChunk) {
    int32_t m = n - done < kChunk ? n - done : kChunk;
    GetRowRGBA64(x + done, y, m, rgba);
    Rgba16ToRgbF(rgba, row + 3 * done, m, r);
  }
}

void ImgBuffer::SetRowFloat(int32_t x, int32_t y, int32_t n, const float* row) {
  const float scale = 65535.0f * WhiteScale();
  // Zero-initialised, so any sample the conversion leaves unwritten reaches SetRowRGBA64 as 0, not
  // stack contents.
  uint16_t rgba[4 * kChunk] = {};
  for (int32_t done = 0; done < n; done += kChunk) {
    int32_t m = n - done < kChunk ? n - done : kChunk;
    RgbFToRgba16(row + 3 * done, rgba, m, scale);
    SetRowRGBA64(x + done, y, m, rgba);
  }
}

float ImgBuffer::WhiteScale() const { return 1.0f; }
void ImgBuffer::SetWhiteScale(float) {}
uint8_t* ImgBuffer::DIBBits() { return nullptr; }

int32_t ImgBuffer::AlphaBytes() const {
  // Only mode 1 has a plane, of width x height bytes; every other mode reports 0.
  return alphaMode == 1 ? static_cast<int32_t>(static_cast<int64_t>(wid) * hei) : 0;
}
uint8_t* ImgBuffer::AlphaPlane() const { return alpha; }

// The old plane is dropped first. A null plane leaves mode -1; otherwise mode 1 takes the caller's
// ownership flag, so a plane passed with owned 0 is never freed here.
void ImgBuffer::SetAlphaPlane(uint8_t* plane, int32_t owned) {
  DropAlphaPlane();
  alphaMode = -1;
  if (plane) {
    alpha = plane;
    alphaMode = 1;
    alphaOwned = owned;
  }
}

void ImgBuffer::SetAlphaMode(int32_t mode) {
  DropAlphaPlane();
  alphaMode = mode;
  if (mode != 1) return;
  // A negative dimension or a size over kMaxBufferBytes skips the malloc and leaves alpha null.
  int64_t bytes = static_cast<int64_t>(wid) * hei;
  if (wid >= 0 && hei >= 0 && bytes <= kMaxBufferBytes)
    alpha = static_cast<uint8_t*>(malloc(bytes ? static_cast<size_t>(bytes) : 1));
  // Without memory for the plane the buffer says it has no alpha, rather than claiming a
  // plane that row operations would write through a null pointer.
  if (!alpha) alphaMode = -1;
}

int32_t ImgBuffer::AlphaMode() const { return alphaMode; }

double ImgBuffer::AlphaAt(const double point[2]) const {
  int32_t x, y;
  // A point off the image gives 0.0. With a plane the byte scales to 0..1 (255 gives 1.0); without
  // one, a pixel counts as opaque when any B, G, R byte is nonzero.
  if (!RoundedIndex(point[0], Wid(), &x) || !RoundedIndex(point[1], Hei(), &y)) return 0.0;
  if (alpha) return alpha[static_cast<int64_t>(y) * wid + x] * (1.0 / 255.0);
  uint8_t bgr[3];
  GetRowRGB24(x, y, 1, bgr);
  return NotBlack(bgr) ? 1.0 : 0.0;
}

void ImgBuffer::GetAlphaRow(int32_t x, int32_t y, int32_t n, uint8_t* row) const {
  if (alpha) {
    // The caller keeps x .. x + n - 1 inside the image width.
    memcpy(row, alpha + static_cast<int64_t>(y) * wid + x, n);
    return;
  }
  // Without a plane, RGB24 rows are read 64 pixels (192 bytes) at a time and masked to 0 or 255.
  uint8_t bgr[3 * 64];
  for (int32_t done = 0; done < n; done += 64) {
    int32_t m = n - done < 64 ? n - done : 64;
    GetRowRGB24(x + done, y, m, bgr);
    for (int32_t i = 0; i < m; ++i) row[done + i] = NotBlack(bgr + 3 * i);
  }
}

void ImgBuffer::SetAlphaRowFromRGBA(int32_t x, int32_t y, int32_t n, const uint8_t* src) {
  // Without a plane nothing is written; src holds 4 bytes per pixel and only the first of each is
  // kept.
  if (!alpha) return;
  uint8_t* dst = alpha + static_cast<int64_t>(y) * wid + x;
  for (int32_t i = 0; i < n; ++i) dst[i] = src[4 * i];
}

void ImgBuffer::SetAlphaRow(int32_t x, int32_t y, int32_t n, const uint8_t* row) {
  if (alpha) memcpy(alpha + static_cast<int64_t>(y) * wid + x, row, n);
}

int32_t ImgBuffer::AlphaToDIB(BitmapInfoHeader* header, uint8_t** bits) const {
  return AlphaRowsToDIB(header, bits, false);
}

// The result is a bottom-up 24-bit grey bitmap: image row y goes to stored row h - 1 - y, with
// each alpha byte repeated into B, G and R. Rows are padded to 4 bytes, e.g. width 5 gives 16. On
// failure *bits is null and 0 returns; on success the caller frees *bits.
int32_t ImgBuffer::AlphaRowsToDIB(BitmapInfoHeader* header, uint8_t** bits, bool clear) const {
  const int32_t w = Wid(), h = Hei();
  *bits = nullptr;
  memset(header, 0, sizeof(*header));
  header->biSize = sizeof(BitmapInfoHeader);
  header->biWidth = w;
  header->biHeight = h;
  header->biPlanes = 1;
  header->biBitCount = 24;
  int32_t stride;
  int64_t bytes;
  if (!SampleLayout(w, 3, h, 1, &stride, &bytes)) return 0;
  auto* out = static_cast<uint8_t*>(malloc(bytes ? bytes : 1));
  uint8_t* line = static_cast<uint8_t*>(calloc(w ? w : 1, 1));
  if (!out || !line) {
    free(out);
    free(line);
    return 0;
  }
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* dst = out + static_cast<int64_t>(h - 1 - y) * stride;
    // Pixels that a wrapper's row read leaves alone stay zero when asked to clear.
    if (clear) memset(line, 0, w);
    GetAlphaRow(0, y, w, line);
    for (int32_t x = 0; x < w; ++x) dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = line[x];
  }
  free(line);
  *bits = out;
  return 1;
}

int32_t ImgBuffer::FloatKind() const { return 0; }
void ImgBuffer::GetRect(ImgRect* rect) const { *rect = {0, 0, Wid(), Hei()}; }
int32_t ImgBuffer::IsMono() const { return 0; }
ImgBuffer* ImgBuffer::DetachInner() { return nullptr; }
ImgBuffer* ImgBuffer::Inner() const { return nullptr; }

int32_t ImgBuffer::GetRowGrey16(int32_t, int32_t, int32_t, uint16_t*) const { return 0; }
int32_t ImgBuffer::GetRowGrey8(int32_t, int32_t, int32_t, uint8_t*) const { return 0; }
int32_t ImgBuffer::SetRowGreyFloat(int32_t, int32_t, int32_t, const float*) { return 0; }
int32_t ImgBuffer::SetRowGrey16(int32_t, int32_t, int32_t, const uint16_t*) { return 0; }
int32_t ImgBuffer::SetRowGrey8(int32_t, int32_t, int32_t, const uint8_t*) { return 0; }

int32_t ImgBuffer::MetaCount() const { return meta ? meta->Count() : 0; }

// Without metadata every key or value query returns an empty string, never null.
const char* ImgBuffer::MetaKey(int32_t i) const {
  if (!meta) return "";
  return meta->Key(i);
}

const char* ImgBuffer::MetaValue(const char* key) const {
  int32_t at = meta ? meta->Find(key) : -1;
  // A missing key also gives an empty string.
  return at >= 0 ? meta->Value(at) : "";
}

const char* ImgBuffer::MetaValueAt(int32_t i) const {
  if (!meta) return "";
  return meta->Value(i);
}

int32_t ImgBuffer::HasMeta(const char* key) const { return meta && meta->Find(key) >= 0; }

void ImgBuffer::SetMeta(const char* key, const char* value) {
  // The list is created on the first write and deleted by the destructor.
  if (!meta) meta = new ImgMetaList;
  meta->Set(key, value);
}

void ImgBuffer::MergeMeta(const ImgMetaList* other) {
  if (!meta) meta = new ImgMetaList;
  meta->Merge(other);
}

void ImgBuffer::CopyMetaFrom(const ImgBuffer* other) {
  // Null, self and a source without metadata are skipped, so a copy never creates an empty list or
  // merges a list into itself.
  if (!other || other == this || !other->meta) return;
  MergeMeta(other->meta);
}

// The existing metadata is not cleared first; the source's entries are merged into it.
void ImgBuffer::CopyDescriptionFrom(const ImgBuffer& source) {
  srcDepth = source.srcDepth;
  frame = source.frame;
  CopyMetaFrom(&source);
}

}  // namespace molt
