// Reading OpenEXR files in strips of 16 rows into the sample type asked for.
#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfInputFile.h>
#include <ImfThreading.h>
#include <Iex.h>
#include <openexr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "mediaio/common/read_support.h"
#include "mediaio/exr/exr_format.h"
#include "mediaio/exr/exr_meta.h"

namespace molt {
namespace {

constexpr int kStripRows = 16;

// Bytes in memory as an OpenEXR input stream.
class MemoryStream : public Imf::IStream {
 public:
  MemoryStream(const char* data, size_t size) : Imf::IStream("memory"), d_(data), n_(size) {}
  bool read(char c[], int n) override {
    if (n < 0 || pos_ > n_ || static_cast<uint64_t>(n) > n_ - pos_) {
      throw Iex::InputExc("Unexpected end of file");
    }
    std::memcpy(c, d_ + pos_, n);
    pos_ += n;
    return pos_ < n_;
  }
  uint64_t tellg() override { return pos_; }
  void seekg(uint64_t pos) override { pos_ = pos; }

 private:
  const char* d_;
  uint64_t n_;
  uint64_t pos_ = 0;
};

// Bytes in memory for the library's checking reader.
struct MemoryBytes {
  const char* data;
  uint64_t size;
};

int64_t ReadMemoryBytes(exr_const_context_t, void* user, void* buffer, uint64_t n,
                        uint64_t offset, exr_stream_error_func_ptr_t) {
  auto* m = static_cast<MemoryBytes*>(user);
  if (offset >= m->size) return 0;
  const uint64_t count = std::min(n, m->size - offset);
  std::memcpy(buffer, m->data + offset, count);
  return static_cast<int64_t>(count);
}

int64_t MemoryByteCount(exr_const_context_t, void* user) {
  return static_cast<int64_t>(static_cast<MemoryBytes*>(user)->size);
}

void QuietErrors(exr_const_context_t, exr_result_t, const char*) {}

// The size the C++ reader reads for an attribute of a fixed-size type, whatever the header
// declares; 0 for the types it reads by their declared size.
uint64_t FixedSize(const std::string& type) {
  static const std::pair<const char*, uint64_t> kSizes[] = {
      {"box2i", 16},  {"box2f", 16},     {"v2i", 8},           {"v2f", 8},       {"v2d", 16},
      {"v3i", 12},    {"v3f", 12},       {"v3d", 24},          {"int", 4},       {"float", 4},
      {"double", 8},  {"compression", 1}, {"lineOrder", 1},    {"envmap", 1},    {"rational", 8},
      {"deepImageState", 1}, {"chromaticities", 32}, {"keycode", 28}, {"timecode", 8},
      {"tiledesc", 9}, {"m33f", 36},     {"m44f", 64},         {"m33d", 72},     {"m44d", 128},
  };
  for (const auto& entry : kSizes) {
    if (type == entry.first) return entry.second;
  }
  return 0;
}

// The C++ reader reads many attribute types by their contents rather than by their declared
// size: fixed-size types, channel lists (entries up to an empty name) and previews (a size,
// then that many pixels). Where the contents disagree with the size, it would read the rest
// of the header from the wrong place. Walks the header(s) in memory and checks them.
bool ContentsMatchSizes(const char* d, uint64_t n) {
  if (n < 8) return false;
  uint32_t version;
  std::memcpy(&version, d + 4, 4);
  const bool multipart = (version & 0x1000) != 0;
  const uint64_t longest = (version & 0x400) != 0 ? 255 : 31;
  uint64_t at = 8;
  auto name = [&](std::string* out) {
    out->clear();
    while (at < n && out->size() <= longest) {
      const char c = d[at++];
      if (c == 0) return true;
      out->push_back(c);
    }
    return false;
  };
  std::string attr, type, channel;
  for (int part = 0; part < 1024; ++part) {
    for (int count = 0;; ++count) {
      if (count > 4096 || !name(&attr)) return false;
      if (attr.empty()) break;
      int32_t size = 0;
      if (!name(&type) || at + 4 > n) return false;
      std::memcpy(&size, d + at, 4);
      at += 4;
      if (size < 0 || uint64_t(size) > n - at) return false;
      const uint64_t end = at + uint64_t(size);
      const uint64_t fixed = FixedSize(type);
      if (fixed != 0 && fixed != uint64_t(size)) return false;
      if (type == "chlist") {
        uint64_t p = at;
        for (;;) {
          uint64_t q = p;
          while (q < end && d[q] != 0) ++q;
          if (q >= end || q - p > longest) return false;
          if (q == p) {
            p = q + 1;
            break;
          }
          p = q + 1 + 16;  // type, linear, reserved, x and y sampling
          if (p > end) return false;
        }
        if (p != end) return false;
      } else if (type == "preview") {
        if (size < 8) return false;
        uint32_t w, h;
        std::memcpy(&w, d + at, 4);
        std::memcpy(&h, d + at + 4, 4);
        if (uint64_t(w) * h * 4 + 8 != uint64_t(size)) return false;
      }
      at = end;
    }
    if (!multipart) return true;
    if (at >= n) return false;
    if (d[at] == 0) return true;
  }
  return false;
}

// ContentsMatchSizes on the start of a file (headers are small; a header reaching beyond the
// first megabyte is refused).
bool HeadOfFileMatches(const char* path, uint64_t total) {
  constexpr uint64_t kMaxHeaderBytes = 1 << 20;
  std::vector<char> head(std::min(total, kMaxHeaderBytes));
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  const bool read = std::fread(head.data(), 1, head.size(), f) == head.size();
  std::fclose(f);
  return read && ContentsMatchSizes(head.data(), head.size());
}

// The header(s) read first by the library's checking (C) reader, which checks every
// attribute against the file; the data window must also be one the file can hold. Only then
// does the C++ reader, which allocates by what the header claims, see the file.
bool HeaderFitsFile(const char* path, MemoryBytes* memory, uint64_t total) {
  exr_context_initializer_t init = EXR_DEFAULT_CONTEXT_INITIALIZER;
  init.error_handler_fn = QuietErrors;
  if (memory != nullptr) {
    init.user_data = memory;
    init.read_fn = ReadMemoryBytes;
    init.size_fn = MemoryByteCount;
  }
  exr_context_t context = nullptr;
  if (exr_start_read(&context, memory ? "memory" : path, &init) != EXR_ERR_SUCCESS) {
    if (context) exr_finish(&context);
    return false;
  }
  exr_attr_box2i_t window;
  const bool fits = exr_get_data_window(context, 0, &window) == EXR_ERR_SUCCESS &&
                    SizeFitsData(int64_t(window.max.x) - window.min.x + 1,
                                 int64_t(window.max.y) - window.min.y + 1, 2, total,
                                 kMaxCompressionRatio);
  exr_finish(&context);
  return fits;
}

uint8_t AlphaByte(float a) {
  const float v = std::clamp(a * 255.0f, 0.0f, 255.0f);
  return static_cast<uint8_t>(std::lround(std::isnan(v) ? 0.0f : v));
}

// Reads every strip; `half` selects half samples (half results) or float (all others).
template <class Sample>
void ReadStrips(Imf::InputFile& file, const Imath::Box2i& dw, ImgBuffer* image, int32_t depth,
                float scale, bool alpha) {
  const int32_t w = image->Wid(), h = image->Hei();
  const Imf::PixelType type = sizeof(Sample) == 2 ? Imf::HALF : Imf::FLOAT;
  std::vector<Sample> strip(static_cast<size_t>(w) * kStripRows * 4);
  std::vector<float> rgb(static_cast<size_t>(w) * 3);
  std::vector<uint16_t> half_rgb(static_cast<size_t>(w) * 3);
  std::vector<uint16_t> rgb16(static_cast<size_t>(w) * 3);
  std::vector<uint8_t> rgb8(static_cast<size_t>(w) * 3), a(w);
  const size_t xs = sizeof(Sample) * 4, ys = xs * w;
  for (int32_t i = 0; i < h; i += kStripRows) {
    const int32_t n = std::min(kStripRows, h - i);
    // Data-window pixel (x, y) lands at buffer pixel x - min.x of row y - (min.y + i). The
    // library adds the window's coordinates back, so the base may lie outside the strip: it
    // is formed as an address, not by pointer arithmetic that would leave the array.
    const uintptr_t shift = static_cast<uintptr_t>(static_cast<intptr_t>(dw.min.x)) * xs +
                            static_cast<uintptr_t>(static_cast<intptr_t>(dw.min.y) + i) * ys;
    char* base = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(strip.data()) - shift);
    Imf::FrameBuffer fb;
    const char* names[4] = {"R", "G", "B", "A"};
    for (int c = 0; c < 4; ++c) {
      fb.insert(names[c], Imf::Slice(type, base + c * sizeof(Sample), xs, ys, 1, 1, c == 3 ? 1.0 : 0.0));
    }
    file.setFrameBuffer(fb);
    file.readPixels(dw.min.y + i, dw.min.y + i + n - 1);
    for (int32_t j = 0; j < n; ++j) {
      const Sample* row = strip.data() + static_cast<size_t>(j) * w * 4;
      for (int32_t x = 0; x < w; ++x) {
        for (int c = 0; c < 3; ++c) {
          const float v = static_cast<float>(row[4 * x + c]);
          if (depth == 2) {
            half_rgb[3 * x + c] = static_cast<half>(row[4 * x + c]).bits();
          } else if (depth == 3) {
            rgb[3 * x + c] = v;
          } else if (depth == 1) {
            // The buffer's 16-bit native rows are blue first.
            rgb16[3 * x + 2 - c] = static_cast<uint16_t>(
                std::lround(std::clamp(v * scale, 0.0f, 65535.0f)));
          } else {
            rgb8[3 * x + 2 - c] =
                static_cast<uint8_t>(std::lround(std::clamp(v * scale, 0.0f, 255.0f)));
          }
        }
        if (alpha) a[x] = AlphaByte(static_cast<float>(row[4 * x + 3]));
      }
      const int32_t y = i + j;
      if (depth == 2) {
        image->SetRowHalf(0, y, w, half_rgb.data());
      } else if (depth == 3) {
        image->SetRowFloat(0, y, w, rgb.data());
      } else if (depth == 1) {
        image->SetRow16(0, y, w, rgb16.data());
      } else {
        image->SetRowRGB24(0, y, w, rgb8.data());
      }
      if (alpha) image->SetAlphaRow(0, y, w, a.data());
    }
  }
}

ImgBuffer* ReadOpen(Imf::InputFile& file, const FrameReadParams& params, const char* name,
                    uint64_t total) {
  const Imf::Header& header = file.header();
  const Imath::Box2i dw = header.dataWindow();
  const int64_t w = int64_t(dw.max.x) - dw.min.x + 1;
  const int64_t h = int64_t(dw.max.y) - dw.min.y + 1;
  if (!SizeFitsData(w, h, 2, total, kMaxCompressionRatio)) {
    return ReportReadFailure(kExrReaderTitle, kSizeMismatch, name);
  }
  const Imf::Channel* g = header.channels().findChannel("G");
  const int32_t src_depth = (g != nullptr && g->type == Imf::HALF) ? 2 : 3;
  int32_t depth = params.depthMode == -1 ? src_depth : params.depthMode;
  if (depth == 100) depth = 2;
  if (depth < 0 || depth > 3) depth = 0;
  BufferHold image(NewReaderBuffer(w, h, depth, src_depth));
  if (!image) return ReportReadFailure(kExrReaderTitle, "Image too large", name);
  const bool alpha = params.wantAlpha != 0 && header.channels().findChannel("A") != nullptr;
  image->SetAlphaMode(params.wantAlpha == 0 ? 0 : alpha ? 1 : -1);
  const float s = static_cast<float>(std::pow(2.0, params.rangeAdjust / 2));
  if (depth == 2) {
    ReadStrips<half>(file, dw, image.get(), depth, s, alpha);
  } else {
    ReadStrips<float>(file, dw, image.get(), depth, depth == 1 ? s * 65535 : s * 255, alpha);
  }
  if (depth >= 2) image->SetWhiteScale(s);
  AddExrMetadata(header, image.get());
  return image.release();
}

}  // namespace

void EnsureExrLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { Imf::staticInitialize(); });
}

ImgBuffer* ReadEXRImage(const char* path, const FrameReadParams& params) {
  EnsureExrLibrary();
  std::FILE* probe = std::fopen(path, "rb");
  if (probe == nullptr) return ReportReadFailure(kExrReaderTitle, "Could not open file", path);
  const bool empty = std::fgetc(probe) == EOF;
  std::fclose(probe);
  if (empty) return ReportReadFailure(kExrReaderTitle, "The file is empty", path);
  const uint64_t total = FileByteCount(path);
  if (!HeaderFitsFile(path, nullptr, total) || !HeadOfFileMatches(path, total)) return ReportReadFailure(kExrReaderTitle, "Damaged header", path);
  try {
    Imf::InputFile file(path, Imf::globalThreadCount());
    return ReadOpen(file, params, path, FileByteCount(path));
  } catch (const std::exception& e) {
    return ReportReadFailure(kExrReaderTitle, e.what(), path);
  }
}

ImgBuffer* ReadEXRMemory(const char* data, size_t size, const FrameReadParams& params,
                         const char* name) {
  EnsureExrLibrary();
  MemoryBytes memory{data, size};
  if (!HeaderFitsFile(nullptr, &memory, size) || !ContentsMatchSizes(data, size)) {
    return ReportReadFailure(kExrReaderTitle, "Damaged header", name);
  }
  try {
    MemoryStream stream(data, size);
    Imf::InputFile file(stream, 0);
    return ReadOpen(file, params, name, size);
  } catch (const std::exception& e) {
    return ReportReadFailure(kExrReaderTitle, e.what(), name);
  }
}

}  // namespace molt
