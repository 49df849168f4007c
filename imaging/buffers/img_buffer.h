// ImgBuffer: the one image type of the program. Every frame read from footage, every working
// image of trackers and views, every processed or written frame is an ImgBuffer: an abstract,
// reference-counted image of a fixed size whose pixels are read and written row by row in a few
// row formats, each class converting between those formats and its own storage.
//
// Row formats (x, y, n, row: first column, row with 0 at the top, pixel count, caller's row):
//   RGB24        3 bytes B, G, R (the order of a 24-bit bitmap), 0..255
//   RGBA64       4 uint16 R, G, B, A, 0..65535; reads leave A as the caller had it, writes
//                ignore it
//   Float        3 floats R, G, B in stored units (below)
//   Half, 16     3 native samples of GenericHalf and Generic48 only
//   Grey float, Grey16, Grey8: one value
//   Alpha        1 byte
// Float and half buffers store values in stored units and carry a white scale: normalised value
// (1 = white) = stored value x white scale. Integer buffers report 1.0. Row operations on pixel
// buffers trust their arguments (0 <= x, x + n <= Wid(), 0 <= y < Hei()); the wrappers clip.
//
// Besides the samples a buffer carries an optional 8-bit alpha plane (top-down, row step Wid()),
// text metadata pairs, the frame number it shows and the depth of its source.
//
// The slot order of the virtual operations and the order and widths of the fields are shared
// with the reader libraries, which compile their own copies of the base and of Generic24,
// Generic48, GenericFloat and EmptyImgBuffer; sample, alpha and metadata memory comes from the
// C heap (malloc/free) on both sides. Keep both as they are.
//
// Threads: AddRef and Release are atomic, and row reads keep no state, so any number of
// threads may read one buffer and parallel tasks may write disjoint rows. Alpha, metadata,
// owner and white-scale changes are made while no other thread uses the buffer.
#pragma once

#include <atomic>
#include <cstdint>

#include "imaging/buffers/img_meta_list.h"
#include "imaging/buffers/pixel_types.h"

namespace molt {

class ImgBuffer {
 public:
  // A new buffer has count 0 and belongs to the code that made it, which deletes it or hands
  // it on; code that keeps a buffer beyond a call takes a reference.
  void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
  // The last Release (the count was 1 or less before it) deletes the buffer.
  void Release() {
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) <= 1) delete this;
  }
  int32_t RefCount() const { return refCount.load(std::memory_order_relaxed); }

  // ---- The virtual operations, in slot order.

  // 0: frees an owned alpha plane, releases the owner, destroys the metadata.
  virtual ~ImgBuffer();
  // 1: fills each non-null argument and returns 1 for buffers with direct sample access.
  virtual int32_t GetPixelAccess(PixelAccess* access, void** pixels, uint8_t** alpha_plane);
  // 2: makes the buffer own copies of borrowed sample and alpha memory.
  virtual void MakePrivate();
  // 3: copies a borrowed alpha plane into memory of its own.
  virtual void MakeAlphaPrivate();
  // 4, 5: the object whose memory the samples borrow; the buffer holds a reference on it.
  virtual ImgBuffer* Owner() const;
  virtual void SetOwner(ImgBuffer* new_owner);
  // 6, 7: depth code (PixelDepth) of the data the samples came from; -1 when not given.
  virtual int32_t SourceDepth() const;
  virtual void SetSourceDepth(int32_t depth);
  // 8: whether there are pixels to read (the wrappers: whether they hold an inner buffer).
  virtual int32_t HasPixels() const;
  // 9, 10
  virtual int32_t Wid() const;
  virtual int32_t Hei() const;
  // 11: an independent copy (samples, alpha, white scale, source depth, frame, metadata).
  virtual ImgBuffer* Clone() const = 0;
  // 12, 13: native rows; a consistency failure on classes without them.
  virtual void GetRowHalf(int32_t x, int32_t y, int32_t n, uint16_t* row) const;
  virtual void GetRow16(int32_t x, int32_t y, int32_t n, uint16_t* row) const;
  // 14: base: RGBA64 rows in chunks of 16 pixels, converted by rule 3 with max 65535.
  virtual void GetRowFloat(int32_t x, int32_t y, int32_t n, float* row) const;
  // 15, 16
  virtual void GetRowRGBA64(int32_t x, int32_t y, int32_t n, uint16_t* row) const = 0;
  virtual void GetRowRGB24(int32_t x, int32_t y, int32_t n, uint8_t* row) const = 0;
  // 17, 18: native rows; a consistency failure on classes without them.
  virtual void SetRowHalf(int32_t x, int32_t y, int32_t n, const uint16_t* row);
  virtual void SetRow16(int32_t x, int32_t y, int32_t n, const uint16_t* row);
  // 19: base: rule 4 with max 65535 into RGBA64 chunks of 16 pixels.
  virtual void SetRowFloat(int32_t x, int32_t y, int32_t n, const float* row);
  // 20, 21
  virtual void SetRowRGBA64(int32_t x, int32_t y, int32_t n, const uint16_t* row) = 0;
  virtual void SetRowRGB24(int32_t x, int32_t y, int32_t n, const uint8_t* row) = 0;
  // 22, 23: base: 1.0, and ignored.
  virtual float WhiteScale() const;
  virtual void SetWhiteScale(float white);
  // 24: sample memory that is itself a bottom-up 24-bit bitmap (Generic24), else null.
  virtual uint8_t* DIBBits();
  // 25: bytes charged to the frame cache's budget for the samples.
  virtual int32_t PixelBytes() const = 0;
  // 26: Wid() x Hei() when a plane is attached (alpha mode 1), else 0.
  virtual int32_t AlphaBytes() const;
  // 27
  virtual uint8_t* AlphaPlane() const;
  // 28: replaces the plane (null: alpha mode -1; otherwise mode 1, owned as given).
  virtual void SetAlphaPlane(uint8_t* plane, int32_t owned);
  // 29: drops the plane and sets the mode; mode 1 allocates a new plane (contents undefined).
  virtual void SetAlphaMode(int32_t mode);
  // 30: 0 nothing said, 1 a plane is attached, -1 no alpha.
  virtual int32_t AlphaMode() const;
  // 31: alpha at the pixel nearest (x, y) (ties to even) as 0..1; 0 outside the image.
  // Without a plane: 1 where the pixel's RGB24 bytes are not all zero.
  virtual double AlphaAt(const double point[2]) const;
  // 32: alpha bytes of a row; without a plane 255 where RGB24 is not all zero, else 0.
  virtual void GetAlphaRow(int32_t x, int32_t y, int32_t n, uint8_t* row) const;
  // 33: with a plane, writes src[0], src[4], src[8]... (the alpha bytes of an RGBA row).
  virtual void SetAlphaRowFromRGBA(int32_t x, int32_t y, int32_t n, const uint8_t* src);
  // 34: with a plane, copies the bytes in.
  virtual void SetAlphaRow(int32_t x, int32_t y, int32_t n, const uint8_t* row);
  // 35: the alpha (or the non-black mask) as a new 24-bit bottom-up grey bitmap of the
  // buffer's size; the caller frees *bits with free. 1 on success, 0 (and *bits null) when
  // the memory cannot be had.
  virtual int32_t AlphaToDIB(BitmapInfoHeader* header, uint8_t** bits) const;
  // 36: 0 integer samples, 1 half, 2 float.
  virtual int32_t FloatKind() const;
  // 37: 1 for 16-bit integer samples.
  virtual int32_t Is16Bit() const = 0;
  // 38: where the image content lies in the frame; base: the whole buffer.
  virtual void GetRect(ImgRect* rect) const;
  // 39: 1 for one-channel buffers.
  virtual int32_t IsMono() const;
  // 40, 41: the inner buffer of a wrapper (Detach hands it over); base: null.
  virtual ImgBuffer* DetachInner();
  virtual ImgBuffer* Inner() const;
  // 42: grey values in stored units; returns 1.
  virtual int32_t GetRowGreyFloat(int32_t x, int32_t y, int32_t n, float* row) const = 0;
  // 43 to 47: grey classes convert and return 1; base: 0 and the row untouched.
  virtual int32_t GetRowGrey16(int32_t x, int32_t y, int32_t n, uint16_t* row) const;
  virtual int32_t GetRowGrey8(int32_t x, int32_t y, int32_t n, uint8_t* row) const;
  virtual int32_t SetRowGreyFloat(int32_t x, int32_t y, int32_t n, const float* row);
  virtual int32_t SetRowGrey16(int32_t x, int32_t y, int32_t n, const uint16_t* row);
  virtual int32_t SetRowGrey8(int32_t x, int32_t y, int32_t n, const uint8_t* row);
  // 48 to 52: metadata reads; "" without a list or key. MetaKey and MetaValueAt take an index
  // below MetaCount.
  virtual int32_t MetaCount() const;
  virtual const char* MetaKey(int32_t i) const;
  virtual const char* MetaValue(const char* key) const;
  virtual const char* MetaValueAt(int32_t i) const;
  virtual int32_t HasMeta(const char* key) const;
  // 53 to 55: metadata changes; the list is made on first use. CopyMetaFrom merges the other
  // buffer's pairs (its values win); nothing for null, a buffer without pairs, or itself.
  virtual void SetMeta(const char* key, const char* value);
  virtual void MergeMeta(const ImgMetaList* other);
  virtual void CopyMetaFrom(const ImgBuffer* other);

  // Copies source depth, frame and metadata of `source` into a fresh buffer (the Clones).
  void CopyDescriptionFrom(const ImgBuffer& source);

 protected:
  ImgBuffer(int32_t width, int32_t height);
  ImgBuffer(const ImgBuffer&) = delete;
  ImgBuffer& operator=(const ImgBuffer&) = delete;

  // The AlphaToDIB body: rows from GetAlphaRow, with the memory cleared first when asked.
  int32_t AlphaRowsToDIB(BitmapInfoHeader* header, uint8_t** bits, bool clear) const;
  // Frees an owned plane and forgets it.
  void DropAlphaPlane();

  std::atomic<int32_t> refCount{0};
  int32_t wid;
  int32_t hei;

 public:
  // The shot frame the image shows; set by whoever delivers the frame, copied by Clone.
  int32_t frame = 0;

 protected:
  ImgBuffer* owner = nullptr;
  uint8_t* alpha = nullptr;
  int32_t alphaOwned = 1;
  int32_t alphaMode = 0;
  int32_t srcDepth = -1;
  ImgMetaList* meta = nullptr;
};

// The layout of sample memory shared by every pixel class: rows of width x channels samples
// of sample_bytes bytes each, every row rounded up to a multiple of 4 samples. *stride gets the
// row step in samples, *bytes the whole block. Computed in 64 bits; false (and both 0) when a
// size is negative or the block would not fit the 31 bits that PixelBytes and the frame cache
// count in, so that such a buffer is refused instead of allocated short.
bool SampleLayout(int32_t width, int32_t channels, int32_t height, int32_t sample_bytes,
                  int32_t* stride, int64_t* bytes);

// The largest block of sample or alpha memory a buffer may have.
inline constexpr int64_t kMaxBufferBytes = 0x7FFFFFFF;

}  // namespace molt
