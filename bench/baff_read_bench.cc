// A cached 4K 16-bit frame (4096 x 2160, 53 MB) served by the disk-cache reader, with every
// byte summed, against a plain read (pread) of the same bytes from a file of the same size
// into memory, summed the same way. Both files are in the operating system's cache after the
// first round, so this compares the reader's overhead with the cheapest copy-in read.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/test_support/counting_reader.h"
#include "mediaio/baff/baff_reader.h"
#include "mediaio/baff/disk_cache.h"

namespace molt {
namespace {

constexpr int32_t kWidth = 4096, kHeight = 2160;

uint64_t Sum(const uint8_t* bytes, size_t n) {
  const uint64_t* words = reinterpret_cast<const uint64_t*>(bytes);
  uint64_t sum = 0;
  for (size_t i = 0; i < n / 8; ++i) sum += words[i];
  return sum;
}

struct Fixture {
  std::string folder;
  std::string footage;
  Reader* reader = nullptr;
  Fixture() {
    char pattern[] = "/tmp/baff_bench_XXXXXX";
    folder = mkdtemp(pattern);
    footage = folder + "/plate.mov";
    std::FILE* f = std::fopen(footage.c_str(), "w");
    std::fclose(f);
    CountingReaderSpec spec;
    spec.width = kWidth, spec.height = kHeight, spec.frames = 2;
    DiskCacheSettings settings;
    settings.folder = StringBuf(folder.c_str());
    settings.min_shot_gb = 0;
    reader = WrapInDiskCache(new CountingReader(spec), StringBuf(footage.c_str()), settings);
    reader->ReadFrame(0, {0, -1, 0})->Release();  // cached now
  }
  ~Fixture() {
    delete reader;
    std::system(("rm -rf " + folder).c_str());
  }
};

void BM_BaffCachedFrame(benchmark::State& state) {
  Fixture fx;
  for (auto _ : state) {
    ImgBuffer* image = fx.reader->ReadFrame(0, {0, -1, 0});
    PixelAccess access{};
    void* pixels = nullptr;
    image->GetPixelAccess(&access, &pixels, nullptr);
    benchmark::DoNotOptimize(Sum(static_cast<uint8_t*>(pixels), size_t(access.rowStride) * access.height));
    image->Release();
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight * 6);
}

void BM_PlainReadOfSameBytes(benchmark::State& state) {
  Fixture fx;  // the same files on disk, read plainly
  const size_t n = size_t{kWidth} * kHeight * 6;
  int fd = open((fx.folder + "/plate.baff").c_str(), O_RDONLY);
  std::vector<uint8_t> buffer(n);
  for (auto _ : state) {
    size_t got = 0;
    while (got < n) {
      ssize_t r = pread(fd, buffer.data() + got, n - got, static_cast<off_t>(8192 + got));
      if (r <= 0) break;
      got += static_cast<size_t>(r);
    }
    benchmark::DoNotOptimize(Sum(buffer.data(), n));
  }
  close(fd);
  state.SetBytesProcessed(state.iterations() * int64_t(n));
}

BENCHMARK(BM_PlainReadOfSameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaffCachedFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace molt
