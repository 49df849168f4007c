// Reading and writing Cineon files in memory.
#include "mediaio/cineon/cineon_format.h"

#include <cstring>
#include <ctime>
#include <vector>

#include "mediaio/common/byte_source.h"
#include "mediaio/common/image_rows.h"
#include "mediaio/common/read_support.h"
#include "scene/pref_store.h"

namespace molt {
namespace {

constexpr uint32_t kMagic = 0x802A5FD7;
constexpr int kHeaderBytes = 1024;
// The version text the headers carry.
constexpr const char* kProgramVersion = "2023.04.1056";

// Stores the float's bit pattern as a big-endian 32-bit word over the four bytes at `at`.
void PutFloat(std::string& s, size_t at, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  std::string b;
  PutU32(b, bits, true);
  s.replace(at, 4, b);
}
void Put32(std::string& s, size_t at, uint32_t v) {
  std::string b;
  PutU32(b, v, true);
  s.replace(at, 4, b);
}
// Copies at most `room` characters with no terminator; the header was zero-filled, so shorter text
// ends in zeros.
void PutText(std::string& s, size_t at, const char* text, size_t room) {
  const size_t n = std::min(std::strlen(text), room);
  s.replace(at, n, text, n);
}

}  // namespace

ImgBuffer* ReadCineonImage(const char* path, const FrameReadParams& params) {
  return ReadFileWith(path, params, &ReadCineonMemory, kCineonReaderTitle);
}

ImgBuffer* ReadCineonMemory(const uint8_t* data, size_t size, const FrameReadParams& params,
                            const char* name) {
  ByteSource src(data, size);
  // Each header part is checked in order, so the first short one names the failure: a 700-byte
  // file passes 192 and 680, then reports "Could not read format".
  const struct {
    uint64_t end;
    const char* text;
  } parts[] = {{192, "Could not read header"}, {680, "Could not read info"},
               {712, "Could not read format"}, {1024, "Could not read origination data"}};
  for (const auto& p : parts) {
    if (!src.Has(0, p.end)) return ReportReadFailure(kCineonReaderTitle, p.text, name);
  }
  if (src.U32At(0, true) != kMagic) {
    return ReportReadFailure(kCineonReaderTitle, "Bad magic number, not a Cineon file", name);
  }
  // The first failing check wins, and the channel checks below run only while refusal is still
  // null.
  const char* refusal = nullptr;
  const uint8_t orientation = data[192];
  if (orientation >= 2) refusal = "Unsupported image orientation";
  else if (data[193] != 3) refusal = "Not 3 channels";
  else if (data[680] != 0) refusal = "Pixels aren't interleaved";
  else if ((data[681] & 0x7F) != 5) refusal = "Pixels aren't packed from left";
  else if (data[682] != 0) refusal = "Pixels are signed";
  else if (data[683] != 0) refusal = "Polarity is reversed";
  // The image size comes from the first channel's descriptor, and the other two channels must
  // match it.
  const uint32_t w = src.U32At(196 + 4, true), h = src.U32At(196 + 8, true);
  for (int k = 0; k < 3 && refusal == nullptr; ++k) {
    const uint64_t c = 196 + 28 * k;
    if (data[c + 2] != 10) refusal = "Bits/chan != 10";
    else if (src.U32At(c + 4, true) != w) refusal = "Chan has different width";
    else if (src.U32At(c + 8, true) != h) refusal = "Chan has different height";
  }
  if (refusal) return ReportReadFailure(kCineonReaderTitle, refusal, name);
  const uint64_t offset = src.U32At(4, true), padding = src.U32At(684, true);
  BufferHold image(NewReaderBuffer(w, h, params.depthMode, 1));
  if (!image) return ReportReadFailure(kCineonReaderTitle, "Image has no size", name);
  image->SetAlphaMode(-1);
  // Each row is w four-byte words followed by `padding` bytes. The last row's padding need not be
  // present, hence the bound of (h-1) strides plus 4w.
  const uint64_t stride = 4 * uint64_t(w) + padding;
  if (!src.Has(offset, stride * (h - 1) + 4 * uint64_t(w))) {
    return ReportReadFailure(kCineonReaderTitle, "Error while reading image data", name);
  }
  // Alpha stays at 0xFFFF in every row, since only the colour entries are overwritten.
  std::vector<uint16_t> rgba(size_t(w) * 4, 0xFFFF);
  std::vector<uint8_t> bgr(size_t(w) * 3);
  for (uint32_t j = 0; j < h; ++j) {
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t word = src.U32At(offset + stride * j + 4 * uint64_t(x), true);
      const uint16_t v[3] = {uint16_t(word >> 22 & 0x3FF), uint16_t(word >> 12 & 0x3FF),
                             uint16_t(word >> 2 & 0x3FF)};
      for (int c = 0; c < 3; ++c) {
        // The 16-bit value repeats the top bits: 1023 gives 65472 + 63 = 65535, and 512 gives
        // 32800. The 8-bit value keeps the top 8 bits, so 512 gives 128.
        rgba[4 * x + c] = uint16_t(v[c] * 64 + v[c] / 16);
        bgr[3 * x + 2 - c] = uint8_t(v[c] / 4);
      }
    }
    // Orientation 1 stores the bottom row first.
    const int32_t y = orientation == 1 ? int32_t(h - 1 - j) : int32_t(j);
    if (params.depthMode == 0) {
      image->SetRowRGB24(0, y, int32_t(w), bgr.data());
    } else {
      image->SetRowRGBA64(0, y, int32_t(w), rgba.data());
    }
  }
  return image.release();
}

std::string EncodeCineon(const ImgBuffer& image, const char* file_name, float pixel_aspect,
                         double plate_width_mm) {
  const int32_t w = image.Wid(), h = image.Hei();
  // Two zeroed 1024-byte blocks precede the data, which starts at 2048, the offset the reader
  // takes from byte 4.
  std::string s(2 * kHeaderBytes, '\0');
  Put32(s, 0, kMagic);
  Put32(s, 4, 2048);
  Put32(s, 8, 1024);
  Put32(s, 12, 1024);
  Put32(s, 16, 0);
  // The total file size is 4 bytes a pixel plus the 2048 header bytes, e.g. 2052 for one pixel.
  Put32(s, 20, uint32_t(uint64_t(w) * h * 4 + 2048));
  PutText(s, 24, "V4.5", 8);
  PutText(s, 32, file_name, 99);
  char date[16], time_text[16];
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::strftime(date, sizeof date, "%Y:%m:%d", &utc);
  std::strftime(time_text, sizeof time_text, "%H:%M:%S:GMT", &utc);
  PutText(s, 132, date, 12);
  PutText(s, 144, time_text, 12);
  // Three channels and, below, packing from the left (byte 681 = 5); byte 192 stays 0, so rows
  // read top first. These are the values the reader requires.
  s[193] = 3;
  for (int k = 0; k < 3; ++k) {
    const size_t c = 196 + 28 * k;
    s[c + 1] = char(k + 1);
    s[c + 2] = 10;
    Put32(s, c + 4, uint32_t(w));
    Put32(s, c + 8, uint32_t(h));
    PutFloat(s, c + 20, 1023.0f);
    PutFloat(s, c + 24, 2.046f);
  }
  s[681] = 5;
  PutText(s, 720, file_name, 99);
  PutText(s, 820, date, 12);
  PutText(s, 832, time_text, 12);
  PutText(s, 844, "Moltrave", 64);
  PutText(s, 908, kProgramVersion, 32);
  // Pixels per millimetre across the plate, e.g. 2048 / 36 ≈ 56.9; it is 0 when no plate width is
  // set.
  const float pitch = plate_width_mm > 0 ? float(w / plate_width_mm) : 0.0f;
  PutFloat(s, 972, pitch);
  // The y pitch: the x pitch through the pixel aspect, so square pixels have equal pitches.
  PutFloat(s, 976, pixel_aspect > 0 ? pitch * pixel_aspect : 0.0f);
  PutFloat(s, 980, 0.6f);
  s.reserve(s.size() + size_t(w) * h * 4);
  std::vector<uint16_t> rgb(size_t(w) * 3), scratch(size_t(w) * 4);
  for (int32_t y = 0; y < h; ++y) {
    PackedRow16(image, y, false, rgb.data(), scratch.data());
    for (int32_t x = 0; x < w; ++x) {
      // Dividing by 64 keeps the top 10 bits, so 65535 gives 1023; red lands in bits 22–31, green
      // in 12–21 and blue in 2–11.
      const uint32_t r = rgb[3 * x] / 64, g = rgb[3 * x + 1] / 64, b = rgb[3 * x + 2] / 64;
      PutU32(s, r << 22 | g << 12 | b << 2, true);
    }
  }
  return s;
}

int32_t CineonMovieOutput::CanWrite(const OutputSpec& spec) {
  return spec.wantColour != 0 && spec.wantDepth == 0 && spec.wantAlpha == 0;
}

bool CineonMovieOutput::WriteImage(const char* file_name, const ImgBuffer& image) {
  std::string error;
  const std::string bytes =
      EncodeCineon(image, file_name, pixelAspect, PrefDouble(kDefaultPlateWidthPref));
  if (!SaveBytes(file_name, bytes, &error)) {
    return ReportWriteFailure(kCineonWriterTitle, error.c_str(), file_name);
  }
  return true;
}

}  // namespace molt
