// Writing OpenEXR files through SafeSave (an output stream over the save's file), the
// settings text, and the depth plane of raw frames.
#include <ImfChannelList.h>
#include <ImfFloatAttribute.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfOutputFile.h>
#include <ImfThreading.h>
#include <Iex.h>

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "foundation/safe_save.h"
#include "mediaio/common/image_rows.h"
#include "mediaio/common/read_support.h"
#include "mediaio/exr/exr_format.h"

namespace molt {
namespace {

// The remembered compression and DWA level, shared by every writer and starting equal to the
// member defaults; one lock covers both fields together.
struct Defaults {
  std::mutex lock;
  int32_t compression = 1;
  double level = 45.0;
};
// A function-local static, built on its first call.
Defaults& TheDefaults() {
  static Defaults d;
  return d;
}

// The save's file as an OpenEXR output stream.
class FileStream : public Imf::OStream {
 public:
  explicit FileStream(std::FILE* f) : Imf::OStream("file"), f_(f) {}
  // A short write throws, which aborts the library's output and lands in WriteFile's catch, so
  // Commit is never reached.
  void write(const char c[], int n) override {
    if (std::fwrite(c, 1, n, f_) != static_cast<size_t>(n)) throw Iex::IoExc("Write failed");
  }
  // ftello and fseeko work with off_t offsets rather than long.
  uint64_t tellp() override { return static_cast<uint64_t>(ftello(f_)); }
  void seekp(uint64_t pos) override {
    if (fseeko(f_, static_cast<off_t>(pos), SEEK_SET) != 0) throw Iex::IoExc("Seek failed");
  }

 private:
  std::FILE* f_;
};

// What one file holds: planes that are wanted and where their samples are.
struct ExrPlanes {
  int32_t width = 0, height = 0;
  float pixelAspect = 1;
  bool colour = false, alpha = false, depth = false;
  // Half or float for all three colour channels, while alpha is always half and depth is always
  // float.
  Imf::PixelType colourType = Imf::HALF;
  const char* rgb = nullptr;       // 3 samples a pixel of colourType, or null
  const half* a = nullptr;         // or null
  const float* z = nullptr;        // or null (the channel is then written as zeros)
  int32_t compression = 1;
  double level = 45;
};

// The steps run in this order: Begin, Stream, build the header and slices, have the library write
// every row, then Commit. Any failure returns through ReportWriteFailure before Commit is reached.
bool WriteFile(const char* path, const ExrPlanes& p) {
  SafeSave save;
  if (!save.Begin(path)) return ReportWriteFailure(kExrWriterTitle, save.error(), path);
  std::FILE* f = save.Stream();
  if (f == nullptr) return ReportWriteFailure(kExrWriterTitle, "Could not open output file", path);
  try {
    // The data and display windows cover 0,0 to width-1,height-1, with screen window centre 0,0
    // and width 1, and rows are stored top first.
    Imf::Header header(p.width, p.height, p.pixelAspect, Imath::V2f(0, 0), 1, Imf::INCREASING_Y);
    // The number is cast straight to the library's enum, so the numbers in kExrCompressions must
    // match it.
    header.compression() = static_cast<Imf::Compression>(p.compression);
    // 8 and 9 are the two DWA entries of kExrCompressions, and only they carry the level.
    if (p.compression == 8 || p.compression == 9) {
      header.insert("dwaCompressionLevel", Imf::FloatAttribute(static_cast<float>(p.level)));
    }
    Imf::FrameBuffer fb;
    // Bytes per colour sample.
    const size_t cs = p.colourType == Imf::FLOAT ? 4 : 2;
    if (p.colour) {
      for (int c = 0; c < 3; ++c) {
        const char* name = c == 0 ? "R" : c == 1 ? "G" : "B";
        header.channels().insert(name, Imf::Channel(p.colourType));
        // Interleaved RGB: channel c starts c samples in and steps 3 samples per pixel and 3 x
        // width samples per row. Float at width 10 gives strides of 12 and 120 bytes.
        fb.insert(name, Imf::Slice(p.colourType, const_cast<char*>(p.rgb) + c * cs, 3 * cs,
                                   3 * cs * p.width));
      }
    }
    if (p.alpha) {
      header.channels().insert("A", Imf::Channel(Imf::HALF));
      fb.insert("A", Imf::Slice(Imf::HALF, reinterpret_cast<char*>(const_cast<half*>(p.a)),
                                sizeof(half), sizeof(half) * p.width));
    }
    if (p.depth) {
      header.channels().insert("Z", Imf::Channel(Imf::FLOAT));
      if (p.z) {
        fb.insert("Z", Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(const_cast<float*>(p.z)),
                                  sizeof(float), sizeof(float) * p.width));
      }
    }
    FileStream stream(f);
    // Every channel and attribute is added before this point, because the library writes the
    // header when the file object is built.
    Imf::OutputFile out(stream, header, Imf::globalThreadCount());
    out.setFrameBuffer(fb);
    // Writes all rows in one call from the frame buffer.
    out.writePixels(p.height);
  } catch (const std::exception& e) {
    return ReportWriteFailure(kExrWriterTitle, e.what(), path);
  }
  // Committed only after the library's output has completed without throwing.
  if (!save.Commit()) return ReportWriteFailure(kExrWriterTitle, save.error(), path);
  return true;
}

}  // namespace

void ExrDefaults(int32_t* compression, double* level) {
  Defaults& d = TheDefaults();
  // Both values are read under the lock, so they always come as a pair from one SetExrDefaults
  // call.
  std::lock_guard<std::mutex> hold(d.lock);
  *compression = d.compression;
  *level = d.level;
}

void SetExrDefaults(int32_t compression, double level) {
  Defaults& d = TheDefaults();
  std::lock_guard<std::mutex> hold(d.lock);
  // Written under the lock for the same reason: both values change together.
  d.compression = compression;
  d.level = level;
}

EXRMovieOutput::EXRMovieOutput() {
  EnsureExrLibrary();
  // Each new writer starts from the remembered values.
  ExrDefaults(&compression, &dwaLevel);
}

// depthPlane comes from malloc in WriteFloatMask, so it is released with free.
EXRMovieOutput::~EXRMovieOutput() { std::free(depthPlane); }

int32_t EXRMovieOutput::CanWrite(const OutputSpec& spec) {
  return spec.wantColour != 0 || spec.wantDepth != 0;
}

int32_t EXRMovieOutput::Open(const OutputSpec& spec) {
  // If the base Open fails, the wants are left unchanged.
  if (!ImageSequenceOutput::Open(spec)) return 0;
  wantColour = spec.wantColour != 0;
  wantDepth = spec.wantDepth != 0;
  // With no settings text, ParseSettings("") loads the remembered values, since sscanf finds no
  // pattern in an empty text.
  if (spec.settings.Empty()) ParseSettings("");
  return 1;
}

// "none" wins outright. Otherwise the remembered values load first and any parsed name or level
// overrides them, so "exr: <piz wavelet>,30" gives compression 4 and level 30.
void EXRMovieOutput::ParseSettings(const char* text) {
  if (text != nullptr && std::strcmp(text, "none") == 0) {
    compression = 0;
    dwaLevel = 45;
    return;
  }
  ExrDefaults(&compression, &dwaLevel);
  char name[201];
  // Up to 200 characters are taken between the angle brackets; text without that prefix keeps the
  // remembered values.
  if (text == nullptr || std::sscanf(text, "exr: <%200[^>]>", name) != 1) return;
  for (const ExrCompressionName& c : kExrCompressions) {
    // A name not in the table leaves the remembered compression.
    if (strcasecmp(c.name, name) == 0) compression = c.number;
  }
  // Without ">," the remembered level stays.
  if (const char* after = std::strstr(text, ">,")) dwaLevel = std::strtod(after + 2, nullptr);
}

void EXRMovieOutput::EditSettings(void*, StringBuf& settings) { ParseSettings(settings.Text()); }

// The values become the defaults for writers made later. A method number not in the table is named
// in the text by the table's first entry, while the member keeps the number given.
void EXRMovieOutput::SetChoice(int32_t method, double level, StringBuf* settings) {
  compression = method;
  dwaLevel = level;
  const char* name = kExrCompressions[0].name;
  for (const ExrCompressionName& c : kExrCompressions) {
    if (c.number == method) {
      name = c.name;
      break;
    }
  }
  // Writes the same form ParseSettings reads, for example "exr: <DWAB256 Lossy>,45".
  if (settings) settings->Format("exr: <%s>,%g", name, level);
  SetExrDefaults(compression, dwaLevel);
}

// Copies the plane with its rows reversed, since the input comes bottom row first: with height 3,
// stored row 0 is input row 2. The copy replaces the previous one and is used for every later
// frame until another plane arrives.
int32_t EXRMovieOutput::WriteFloatMask(const float* plane) {
  if (plane == nullptr || width <= 0 || height <= 0) return 0;
  const size_t n = static_cast<size_t>(width) * height;
  float* copy = static_cast<float*>(std::malloc(n * sizeof(float)));
  if (copy == nullptr) return 0;
  for (int32_t y = 0; y < height; ++y) {
    std::memcpy(copy + static_cast<size_t>(y) * width,
                plane + static_cast<size_t>(height - 1 - y) * width, width * sizeof(float));
  }
  std::free(depthPlane);
  depthPlane = copy;
  return 1;
}

int32_t EXRMovieOutput::WriteRGBA32(const uint8_t* pixels) {
  if (pixels == nullptr || width <= 0 || height <= 0 || path[0] == 0) return 0;
  const size_t n = static_cast<size_t>(width) * height;
  // The alpha buffer is empty when alphaFlag is off, and it is then never indexed.
  std::vector<half> rgb(n * 3), a(alphaFlag ? n : 0);
  for (int32_t k = 0; k < height; ++k) {
    const uint8_t* src = pixels + static_cast<size_t>(k) * width * 4;
    // Raw rows come bottom first, so input row k lands at row height-1-k. Each byte is divided by
    // 255 into a half, so 255 becomes 1.0.
    const size_t row = static_cast<size_t>(height - 1 - k) * width;
    for (int32_t x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) rgb[(row + x) * 3 + c] = half(src[4 * x + c] / 255.0f);
      if (alphaFlag) a[row + x] = half(src[4 * x + 3] / 255.0f);
    }
  }
  ExrPlanes p;
  p.width = width;
  p.height = height;
  p.pixelAspect = pixelAspect;
  // The colour and depth flags come from Open's request.
  p.colour = wantColour;
  p.alpha = alphaFlag;
  p.depth = wantDepth;
  p.rgb = reinterpret_cast<const char*>(rgb.data());
  p.a = alphaFlag ? a.data() : nullptr;
  // The stored plane, or null before any WriteFloatMask; in that case a wanted Z channel holds
  // zeros.
  p.z = depthPlane;
  p.compression = compression;
  p.level = dwaLevel;
  const bool ok = WriteFile(path, p);
  // The number advances whether or not the write succeeded.
  IncrementFileNumberInPlace(path, sizeof path);
  return ok ? 1 : 0;
}

bool EXRMovieOutput::WriteImage(const char* file_name, const ImgBuffer& image) {
  const int32_t w = image.Wid(), h = image.Hei();
  const size_t n = static_cast<size_t>(w) * h;
  // Only FloatKind 2 writes float colour; every other kind is written as half.
  const bool is_float = image.FloatKind() == 2;
  std::vector<float> frgb(is_float ? n * 3 : 0);
  std::vector<half> hrgb(is_float ? 0 : n * 3), a(alphaFlag ? n : 0);
  std::vector<float> row(static_cast<size_t>(w) * 3);
  std::vector<uint8_t> arow(w);
  for (int32_t y = 0; y < h; ++y) {
    // Stored values: normalised values divided by the white scale, as the file has always
    // kept them (the reader gives them the white scale of the shot's range adjustment).
    image.GetRowFloat(0, y, w, row.data());
    for (int32_t i = 0; i < 3 * w; ++i) {
      if (is_float) {
        frgb[static_cast<size_t>(y) * w * 3 + i] = row[i];
      } else {
        hrgb[static_cast<size_t>(y) * w * 3 + i] = half(row[i]);
      }
    }
    if (alphaFlag) {
      AlphaRowOrOpaque(image, y, arow.data());
      // Alpha bytes are scaled to 0..1 halves, so 255 becomes 1.0.
      for (int32_t x = 0; x < w; ++x) a[static_cast<size_t>(y) * w + x] = half(arow[x] / 255.0f);
    }
  }
  ExrPlanes p;
  p.width = w;
  p.height = h;
  p.pixelAspect = pixelAspect;
  p.colour = wantColour;
  p.alpha = alphaFlag;
  p.depth = wantDepth;
  p.colourType = is_float ? Imf::FLOAT : Imf::HALF;
  p.rgb = is_float ? reinterpret_cast<const char*>(frgb.data())
                   : reinterpret_cast<const char*>(hrgb.data());
  // No depth plane is set here, so a wanted Z channel is written as zeros.
  p.a = alphaFlag ? a.data() : nullptr;
  p.compression = compression;
  p.level = dwaLevel;
  return WriteFile(file_name, p);
}

}  // namespace molt
