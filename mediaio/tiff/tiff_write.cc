// Writing TIFF files. libtiff reads back what it wrote (the main directory is read again to
// link the EXIF directory), which the write-only SafeSave file does not allow: the file is
// made in memory and handed to SafeSave whole, so the target is replaced only once every row
// and both directories were written.
#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/safe_save.h"
#include "mediaio/common/image_rows.h"
#include "mediaio/common/read_support.h"
#include "mediaio/output/writer_defaults.h"
#include "mediaio/tiff/tiff_format.h"

namespace molt {
namespace {

// A growing file in memory as a libtiff client file.
struct MemoryOut {
  // The file's bytes so far. OutWrite grows this buffer and libtiff reads back from it, so nothing
  // reaches disk until WriteTIFFImage copies it out whole.
  std::vector<uint8_t> bytes;
  // The offset of the next read or write. OutSeek may move it past the end of bytes; the next
  // write then resizes the buffer up to it, zero-filling the gap.
  toff_t pos = 0;
};

// Copies up to n bytes from pos and returns how many were copied. Reading at or past the end gives
// 0, not an error: with 10 bytes, pos 8 and n 4, it returns 2.
tsize_t OutRead(thandle_t h, tdata_t out, tsize_t n) {
  auto* m = static_cast<MemoryOut*>(h);
  if (n < 0) return -1;
  const toff_t left = m->pos < m->bytes.size() ? m->bytes.size() - m->pos : 0;
  const toff_t count = std::min<toff_t>(static_cast<toff_t>(n), left);
  if (count) std::memcpy(out, m->bytes.data() + m->pos, count);
  m->pos += count;
  return static_cast<tsize_t>(count);
}
// Grows the buffer before copying. An allocation failure returns -1, so libtiff sees a failed
// write instead of an exception.
tsize_t OutWrite(thandle_t h, tdata_t in, tsize_t n) {
  auto* m = static_cast<MemoryOut*>(h);
  if (n < 0) return -1;
  try {
    if (m->pos + n > m->bytes.size()) m->bytes.resize(m->pos + n);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  std::memcpy(m->bytes.data() + m->pos, in, n);
  m->pos += n;
  return n;
}
// Any whence other than SEEK_CUR or SEEK_END counts as from the start. No bounds are checked: a
// later read returns 0 and a later write extends the buffer.
toff_t OutSeek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<MemoryOut*>(h);
  const toff_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->bytes.size() : 0;
  m->pos = base + off;
  return m->pos;
}
// Nothing to release, because the buffer belongs to the MemoryOut on WriteTIFFImage's stack.
int OutClose(thandle_t) { return 0; }
toff_t OutSize(thandle_t h) { return static_cast<MemoryOut*>(h)->bytes.size(); }
// Returning 0 reports mapping as unavailable, so libtiff reads through OutRead.
int OutMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void OutUnmap(thandle_t, tdata_t, toff_t) {}

// Any float kind gives 32-bit samples, which SetTags marks as IEEE floats; otherwise 16 or 8 bits
// per sample.
int BitsFor(const ImgBuffer& image) {
  if (image.FloatKind() != 0) return 32;
  return image.Is16Bit() ? 16 : 8;
}

// Must run before the first scanline, since the rows are packed to match these sample count and
// depth tags.
void SetTags(TIFF* tif, int32_t w, int32_t h, int bits, bool alpha, bool compress) {
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, alpha ? 4 : 3);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, bits == 32 ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
  if (alpha) {
    const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0xFFFFFFFF));
  if (compress) TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
}

// Packs each row into the interleaved layout set by SetTags and writes the rows in order from the
// top. Returns false at the first row libtiff rejects.
bool WriteRows(TIFF* tif, const ImgBuffer& image, int bits, bool alpha) {
  const int32_t w = image.Wid();
  const int channels = alpha ? 4 : 3;
  // 16 bytes per pixel fits the widest case, four 32-bit floats, so one buffer serves every depth.
  std::vector<uint8_t> row(static_cast<size_t>(w) * 4 * 4);
  std::vector<uint8_t> scratch(static_cast<size_t>(w) * 4 * 4);
  std::vector<uint8_t> a(w);
  std::vector<float> rgb(static_cast<size_t>(w) * 3);
  for (int32_t y = 0; y < image.Hei(); ++y) {
    if (bits == 32) {
      auto* out = reinterpret_cast<float*>(row.data());
      NormalisedRowFloat(image, y, rgb.data());
      if (alpha) AlphaRowOrOpaque(image, y, a.data());
      for (int32_t x = 0; x < w; ++x) {
        // The stride is channels, so RGB and RGBA share this loop: pixel 2 of an RGBA row starts
        // at float 8.
        for (int c = 0; c < 3; ++c) out[channels * x + c] = rgb[3 * x + c];
        // The 8-bit alpha is scaled into 0..1, so 255 becomes 1.0 and 128 about 0.502.
        if (alpha) out[4 * x + 3] = a[x] / 255.0f;
      }
    } else if (bits == 16) {
      PackedRow16(image, y, alpha, reinterpret_cast<uint16_t*>(row.data()),
                  reinterpret_cast<uint16_t*>(scratch.data()));
    } else {
      PackedRow8(image, y, alpha, row.data(), scratch.data());
    }
    if (TIFFWriteScanline(tif, row.data(), y, 0) < 0) return false;
  }
  return true;
}

}  // namespace

// An empty image is refused before SafeSave begins. Every later failure returns before Commit,
// which is reached only after the whole file is built in memory and copied to the save stream.
bool WriteTIFFImage(const char* path, const ImgBuffer& image, bool alpha, bool compress) {
  InstallTiffHandlers();
  if (image.Wid() <= 0 || image.Hei() <= 0) {
    return ReportWriteFailure(kTiffWriterTitle, "Image has no size", path);
  }
  SafeSave save;
  if (!save.Begin(path)) return ReportWriteFailure(kTiffWriterTitle, save.error(), path);
  MemoryOut out;
  TIFF* tif = TIFFClientOpen(path, "w", &out, OutRead, OutWrite, OutSeek, OutClose, OutSize,
                             OutMap, OutUnmap);
  if (tif == nullptr) return ReportWriteFailure(kTiffWriterTitle, "Could not open output file", path);
  const int bits = BitsFor(image);
  SetTags(tif, image.Wid(), image.Hei(), bits, alpha, compress);
  const char* failure = nullptr;
  if (!WriteRows(tif, image, bits, alpha)) {
    failure = "Error while writing image data";
  } else if (!WriteTIFFExif(tif, image)) {
    failure = "Could not write the image directories";
  } else if (TIFFFlush(tif) != 1) {
    failure = "Could not write the image directories";
  }
  // Called on success and failure alike, so the libtiff handle is released before any return
  // below. out.bytes is still needed afterwards.
  TIFFClose(tif);
  if (failure) return ReportWriteFailure(kTiffWriterTitle, failure, path);
  // Only here does the finished file go to the SafeSave stream, in one fwrite. A short write
  // counts as a failure.
  std::FILE* file = save.Stream();
  if (file == nullptr || std::fwrite(out.bytes.data(), 1, out.bytes.size(), file) != out.bytes.size()) {
    return ReportWriteFailure(kTiffWriterTitle, "Error while writing image data", path);
  }
  if (!save.Commit()) return ReportWriteFailure(kTiffWriterTitle, save.error(), path);
  return true;
}

TIFFMovieOutput::TIFFMovieOutput() { flag = WriterDefault("tif"); }

}  // namespace molt
