// Decoding one 4K frame (3840 x 2160) of each library format through our reader (file to
// image buffer, as the fetcher reads frames) and through the library alone (file to plain
// memory in the library's own layout, kept from one decode to the next as the frame
// buffers' sample blocks are). Our reader's extra work is the conversion into the
// buffer's rows; the goal is at most 10 % over the library. The files are written once into a
// temporary folder: 8-bit RGB PNG, 16-bit RGB TIFF, 8-bit JPEG (quality 90), half RGB EXR
// (run-length), and our own formats (DPX 10-bit, Targa, SGI) for their absolute times.
#include <benchmark/benchmark.h>

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfInputFile.h>
#include <ImfThreading.h>
#include <half.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/buffers/buffer_create.h"
#include "mediaio/dpx/dpx_format.h"
#include "mediaio/exr/exr_format.h"
#include "mediaio/jpeg/jpeg_format.h"
#include "mediaio/png/png_format.h"
#include "mediaio/sgi/sgi_format.h"
#include "mediaio/tga/targa_format.h"
#include "mediaio/tiff/tiff_format.h"

namespace molt {
namespace {

constexpr int32_t kW = 3840, kH = 2160;

// A frame that compresses like footage: smooth gradients with grain.
BufferHold Frame(int32_t depth) {
  BufferHold image(NewImgBufferOfDepth(kW, kH, depth, depth));
  std::vector<float> row(size_t(kW) * 3);
  uint32_t seed = 12345;
  for (int32_t y = 0; y < kH; ++y) {
    for (int32_t x = 0; x < kW; ++x) {
      for (int c = 0; c < 3; ++c) {
        seed = seed * 1664525u + 1013904223u;
        const float grain = float(seed >> 24) / 255.0f * 0.04f;
        row[3 * x + c] = 0.3f + 0.4f * std::sin(x * 0.002f + c) * std::cos(y * 0.003f) + grain;
      }
    }
    image->SetRowFloat(0, y, kW, row.data());
  }
  return image;
}

struct Files {
  std::string folder, png, tif, jpg, exr, dpx, tga, sgi;
  Files() {
    char pattern[] = "/tmp/molt_decode_bench_XXXXXX";
    folder = mkdtemp(pattern);
    png = folder + "/f.png";
    tif = folder + "/f.tif";
    jpg = folder + "/f.jpg";
    exr = folder + "/f.exr";
    dpx = folder + "/f.dpx";
    tga = folder + "/f.tga";
    sgi = folder + "/f.sgi";
    BufferHold f8 = Frame(0), f16 = Frame(1), fh = Frame(2);
    WritePNGImage(png.c_str(), *f8, false);
    WriteTIFFImage(tif.c_str(), *f16, false, false);
    WriteJPEGImage(jpg.c_str(), *f8, 90);
    EXRMovieOutput exr_writer;
    OutputSpec spec;
    spec.path.AssignText(exr.c_str());
    spec.width = kW;
    spec.height = kH;
    exr_writer.Open(spec);
    exr_writer.WriteFrame(exr.c_str(), fh.get());
    DPXMovieOutput dpx_writer;
    dpx_writer.SetFlag(1);
    dpx_writer.WriteImage(dpx.c_str(), *f16);
    TargaMovieOutput tga_writer;
    tga_writer.SetFlag(0);
    tga_writer.WriteImage(tga.c_str(), *f8);
    SGIMovieOutput sgi_writer;
    sgi_writer.SetFlag(1);
    sgi_writer.WriteImage(sgi.c_str(), *f8);
  }
  ~Files() {
    for (const std::string* f : {&png, &tif, &jpg, &exr, &dpx, &tga, &sgi}) unlink(f->c_str());
    rmdir(folder.c_str());
  }
};

const Files& TheFiles() {
  static Files files;
  return files;
}

template <ImgBuffer* (*Read)(const char*, const FrameReadParams&)>
void Ours(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    BufferHold image(Read(path.c_str(), FrameReadParams{0, -1, 0}));
    if (!image) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(image.get());
  }
}

void BM_PngOurs(benchmark::State& s) { Ours<&ReadPNGImage>(s, TheFiles().png); }
void BM_TiffOurs(benchmark::State& s) { Ours<&ReadTIFFImage>(s, TheFiles().tif); }
void BM_JpegOurs(benchmark::State& s) { Ours<&ReadJPEGImage>(s, TheFiles().jpg); }
void BM_ExrOurs(benchmark::State& s) { Ours<&ReadEXRImage>(s, TheFiles().exr); }
void BM_DpxOurs(benchmark::State& s) { Ours<&ReadDPXImage>(s, TheFiles().dpx); }
void BM_TargaOurs(benchmark::State& s) { Ours<&ReadTargaImage>(s, TheFiles().tga); }
void BM_SgiOurs(benchmark::State& s) { Ours<&ReadSGIImage>(s, TheFiles().sgi); }

void BM_PngLibrary(benchmark::State& state) {
  std::vector<uint8_t> pixels(size_t(kW) * kH * 3);
  for (auto _ : state) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_file(&image, TheFiles().png.c_str());
    image.format = PNG_FORMAT_BGR;
    png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    benchmark::DoNotOptimize(pixels.data());
  }
}

void BM_TiffLibrary(benchmark::State& state) {
  std::vector<uint16_t> pixels(size_t(kW) * kH * 3);
  for (auto _ : state) {
    TIFF* tif = TIFFOpen(TheFiles().tif.c_str(), "r");
    for (int32_t y = 0; y < kH; ++y) TIFFReadScanline(tif, &pixels[size_t(y) * kW * 3], y, 0);
    TIFFClose(tif);
    benchmark::DoNotOptimize(pixels.data());
  }
}

void BM_JpegLibrary(benchmark::State& state) {
  std::vector<uint8_t> pixels(size_t(kW) * kH * 3);
  for (auto _ : state) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    std::FILE* f = std::fopen(TheFiles().jpg.c_str(), "rb");
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = &pixels[size_t(cinfo.output_scanline) * kW * 3];
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    benchmark::DoNotOptimize(pixels.data());
  }
}

void BM_ExrLibrary(benchmark::State& state) {
  std::vector<half> pixels(size_t(kW) * kH * 4);
  for (auto _ : state) {
    Imf::InputFile file(TheFiles().exr.c_str(), Imf::globalThreadCount());
    Imf::FrameBuffer fb;
    const char* names[3] = {"R", "G", "B"};
    for (int c = 0; c < 3; ++c) {
      fb.insert(names[c], Imf::Slice(Imf::HALF, reinterpret_cast<char*>(pixels.data() + c),
                                     sizeof(half) * 4, sizeof(half) * 4 * kW));
    }
    file.setFrameBuffer(fb);
    file.readPixels(0, kH - 1);
    benchmark::DoNotOptimize(pixels.data());
  }
}

// Interleaved pairs, so that the machine's load affects both alike.
BENCHMARK(BM_PngLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiffLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiffOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExrLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExrOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DpxOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TargaOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SgiOurs)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace molt
