// Writing SGI files, verbatim or run-length encoded, saved whole through SafeSave.
#include <vector>

#include "mediaio/common/byte_source.h"
#include "mediaio/common/image_rows.h"
#include "mediaio/common/read_support.h"
#include "mediaio/output/writer_defaults.h"
#include "mediaio/sgi/sgi_format.h"

namespace molt {
namespace {

constexpr int kHeaderBytes = 512;
constexpr int kMaxPacket = 127;

// Wide samples take two bytes, big-endian; narrow samples keep only the low byte.
void PutSample(uint16_t v, bool wide, std::string* out) {
  if (wide) {
    PutU16(*out, v, true);
  } else {
    out->push_back(char(v & 0xFF));
  }
}

}  // namespace

// Three or more equal samples become a repeat packet (the count, then the sample). Anything else
// goes into literal packets flagged 0x80, which stop where a run of three begins, so a pair of
// equal samples stays literal. Counts are capped at 127 to fit the 7 bits the reader masks. For
// 300 equal samples this gives runs of 127, 127 and 46, then the 0 that ends the row.
void EncodeSgiRow(const uint16_t* s, int32_t count, bool wide, std::string* out) {
  int32_t i = 0;
  while (i < count) {
    const int32_t left = count - i;
    if (left > 2 && s[i] == s[i + 1] && s[i] == s[i + 2]) {
      int32_t n = 3;
      while (n < left && n < kMaxPacket && s[i + n] == s[i]) ++n;
      PutSample(uint16_t(n), wide, out);
      PutSample(s[i], wide, out);
      i += n;
      continue;
    }
    int32_t n = 0;
    while (n < kMaxPacket && i + n < count) {
      const int32_t rest = count - (i + n);
      if (rest > 2 && s[i + n] == s[i + n + 1] && s[i + n] == s[i + n + 2]) break;
      ++n;
    }
    PutSample(uint16_t(0x80 | n), wide, out);
    for (int32_t k = 0; k < n; ++k) PutSample(s[i + k], wide, out);
    i += n;
  }
  PutSample(0, wide, out);
}

std::string EncodeSgi(const std::vector<std::vector<uint16_t>>& planes, int32_t width,
                      int32_t height, bool wide, bool compress) {
  const int channels = static_cast<int>(planes.size());
  std::string out;
  // All header fields are big-endian: the magic number, RLE flag, bytes per sample, dimension 3,
  // width, height and channels, then the minimum and maximum sample values at bytes 12 and 16.
  PutU16(out, 474, true);
  out.push_back(compress ? 1 : 0);
  out.push_back(wide ? 2 : 1);
  PutU16(out, 3, true);
  PutU16(out, uint16_t(width), true);
  PutU16(out, uint16_t(height), true);
  PutU16(out, uint16_t(channels), true);
  PutU32(out, 0, true);
  PutU32(out, wide ? 65535 : 255, true);
  // Padding the rest of the 512-byte header with zeros keeps the word at byte 104 zero, which the
  // reader requires.
  out.resize(kHeaderBytes, '\0');
  if (!compress) {
    for (int c = 0; c < channels; ++c) {
      // Verbatim planes are written one after another, matching the reader's position of index *
      // width * bytes after the header.
      for (uint16_t v : planes[c]) PutSample(v, wide, &out);
    }
    return out;
  }
  const size_t entries = size_t(height) * channels;
  std::vector<uint32_t> offsets(entries), lengths(entries);
  std::string rows;
  // Offsets are absolute within the file, so they count the header and both tables at 4 bytes per
  // entry. For 4 x 3 pixels and 3 channels, entries is 9 and the row data starts at 584.
  const size_t data_start = kHeaderBytes + 8 * entries;
  // Row data is stored in row-then-channel order while the tables are indexed channel-major. The
  // reader finds each row only through the tables, so the two orders need not match.
  for (int32_t y = 0; y < height; ++y) {
    for (int c = 0; c < channels; ++c) {
      const size_t index = y + size_t(c) * height;
      const size_t before = rows.size();
      EncodeSgiRow(&planes[c][size_t(y) * width], width, wide, &rows);
      offsets[index] = uint32_t(data_start + before);
      lengths[index] = uint32_t(rows.size() - before);
    }
  }
  for (uint32_t v : offsets) PutU32(out, v, true);
  for (uint32_t v : lengths) PutU32(out, v, true);
  return out + rows;
}

SGIMovieOutput::SGIMovieOutput() { flag = WriterDefault("sgi"); }

bool SGIMovieOutput::WriteImage(const char* file_name, const ImgBuffer& image) {
  const int32_t w = image.Wid(), h = image.Hei();
  // Width and height are stored as 16-bit header fields.
  if (w > 0xFFFF || h > 0xFFFF) {
    return ReportWriteFailure(kSgiWriterTitle, "Image too large for the format", file_name);
  }
  const bool wide = HasWideSamples(image);
  // alphaFlag decides both the channel count and how the rows below are packed, so the stride of
  // channels * x matches both.
  const int channels = alphaFlag ? 4 : 3;
  std::vector<std::vector<uint16_t>> planes(channels, std::vector<uint16_t>(size_t(w) * h));
  std::vector<uint16_t> row16(size_t(w) * 4), scratch16(size_t(w) * 4);
  std::vector<uint8_t> row8(size_t(w) * 4), scratch8(size_t(w) * 4);
  for (int32_t y = 0; y < h; ++y) {
    const int32_t image_row = h - 1 - y;  // file rows run from the bottom
    if (wide) {
      PackedRow16(image, image_row, alphaFlag != 0, row16.data(), scratch16.data());
    } else {
      PackedRow8(image, image_row, alphaFlag != 0, row8.data(), scratch8.data());
    }
    for (int32_t x = 0; x < w; ++x) {
      for (int c = 0; c < channels; ++c) {
        planes[c][size_t(y) * w + x] = wide ? row16[channels * x + c] : row8[channels * x + c];
      }
    }
  }
  std::string error;
  // flag, taken from the writer default, selects compression.
  if (!SaveBytes(file_name, EncodeSgi(planes, w, h, wide, flag != 0), &error)) {
    return ReportWriteFailure(kSgiWriterTitle, error.c_str(), file_name);
  }
  return true;
}

}  // namespace molt
