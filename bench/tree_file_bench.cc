// Writing and reading a large scene (about 200 MB of nodes: trackers with per-frame records
// and key lists) as a tree file, stored and at level 9, against zlib's own gzip file functions
// writing and reading the same stream bytes in one piece. Reading also reports its peak memory
// over the size of the tree it builds (counters "tree_MB" and "peak_per_tree"), counted by the
// allocation functions below.
//
// The argument is the file's form: 0 stored, 9 gzip level 9, and 1 stored in the opposite byte
// order (every multi-byte value swapped on write and on read; zlib's side is the same as for
// 0). Repetitions come from the command line; run both sides interleaved, e.g.
//   tree_file_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// so that each figure is a median over repetitions that alternate with the peer's, on a loaded
// machine too. Level 9 writes take about half a minute a pass.
//
// Files go to /dev/shm when it exists, so that the figures are the container's and zlib's, not
// the disk's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "scene/scene_store.h"
#include "scene/tree_file.h"

// ---- Counting allocation: every block of the process, by its usable size.

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
}

namespace {

std::atomic<int64_t> live_bytes{0};
std::atomic<int64_t> peak_bytes{0};

void Counted(void* p) {
  if (!p) return;
  const int64_t now = live_bytes.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
  int64_t peak = peak_bytes.load(std::memory_order_relaxed);
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
  }
}
void Uncounted(void* p) {
  if (p) live_bytes.fetch_sub(malloc_usable_size(p));
}

}  // namespace

extern "C" {
void* malloc(size_t n) noexcept {
  void* p = __libc_malloc(n);
  Counted(p);
  return p;
}
void* calloc(size_t n, size_t size) noexcept {
  void* p = __libc_calloc(n, size);
  Counted(p);
  return p;
}
void* realloc(void* old, size_t n) noexcept {
  Uncounted(old);
  void* p = __libc_realloc(old, n);
  if (p)
    Counted(p);
  else if (old && n)
    Counted(old);  // the old block stays
  return p;
}
void free(void* p) noexcept {
  Uncounted(p);
  __libc_free(p);
}
void* memalign(size_t align, size_t n) noexcept {
  void* p = __libc_memalign(align, n);
  Counted(p);
  return p;
}
void* aligned_alloc(size_t align, size_t n) noexcept { return memalign(align, n); }
int posix_memalign(void** out, size_t align, size_t n) noexcept {
  *out = memalign(align, n);
  return *out ? 0 : ENOMEM;
}
}

namespace molt {
namespace {

struct TrackerKey {
  int32_t frame;
  float x, y;
};
struct TrackerHist {
  int32_t status;
  float dx, dy, fom;
};
struct GenKey {
  double v[3];
  int32_t frame, type;
};

constexpr int kTrackers = 2400;
constexpr int kFrames = 3000;
constexpr int kKeys = 100;
constexpr int64_t kMaxCall = 1 << 24;

// The folder's name outlives the statics, as the clean-up runs at exit.
const std::string& Folder() {
  static const std::string* folder = [] {
    const std::filesystem::path base =
        std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    const std::filesystem::path dir = base / ("tree_file_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto* name = new std::string(dir.string());
    std::atexit([] { std::filesystem::remove_all(Folder()); });
    return name;
  }();
  return *folder;
}

// Trackers following smooth paths with a little noise, as tracking leaves them.
NodeTab* MakeScene() {
  SceneStore store;
  store.SuppressUndo();
  for (int kind = 0; kind < 16; ++kind) store.NewNodeTab(kind);
  std::mt19937 gen(7);
  std::normal_distribution<float> noise(0.0f, 0.02f);
  const TrackerKey no_key{-1, 0, 0};
  const TrackerHist no_hist{0, 0, 0, 0};
  const GenKey no_gen{{0, 0, 0}, -1, 0};
  for (int t = 0; t < kTrackers; ++t) {
    store.NewNodeTab(TRACKER, t);
    store.Set(DT_INT, &t, 4, TRACKER, t, 0);
    const std::string name = "Tracker" + std::to_string(t + 1);
    store.Set(DT_STR, name.c_str(), static_cast<int32_t>(name.size() + 1), TRACKER, t, 1);
    store.NewList(DT_TRACKERKEY, &no_key, sizeof(TrackerKey), TRACKER, t, 2);
    store.NewList(DT_TRACKERHIST, &no_hist, sizeof(TrackerHist), TRACKER, t, 3);
    store.NewList(DT_GENKEY, &no_gen, sizeof(GenKey), TRACKER, t, 4);
    auto* keys = static_cast<ListHdr*>(store.NodeAt(TRACKER, t, 2));
    auto* hist = static_cast<ListHdr*>(store.NodeAt(TRACKER, t, 3));
    auto* gens = static_cast<ListHdr*>(store.NodeAt(TRACKER, t, 4));
    keys->ResizeRaw(kFrames);
    hist->ResizeRaw(kFrames);
    gens->ResizeRaw(kKeys);
    for (int f = 0; f < kFrames; ++f) {
      const TrackerKey key{f, 0.3f * std::sin(0.001f * f * (t % 7 + 1)) + noise(gen),
                           0.2f * std::cos(0.0013f * f * (t % 5 + 1)) + noise(gen)};
      const TrackerHist h{f % 3, noise(gen), noise(gen), 0.9f + noise(gen)};
      std::memcpy(keys->Data() + sizeof key * f, &key, sizeof key);
      std::memcpy(hist->Data() + sizeof h * f, &h, sizeof h);
    }
    for (int k = 0; k < kKeys; ++k) {
      const GenKey g{{noise(gen), noise(gen), 1.0 + k}, k * (kFrames / kKeys), k % 2};
      std::memcpy(gens->Data() + sizeof g * k, &g, sizeof g);
    }
  }
  auto* root = new NodeTab;
  root->SwapSlots(store.Root());
  return root;
}

const NodeTab& Scene() {
  static const NodeTab* scene = MakeScene();
  return *scene;
}

// The tree's stream bytes, as the container writes them.
const std::vector<uint8_t>& Stream() {
  static const std::vector<uint8_t> bytes = [] {
    const std::string path = Folder() + "/stream.mtz";
    if (!WriteTreeFile(Scene(), path.c_str(), {})) std::abort();
    std::vector<uint8_t> out(Scene().MemSize() + (64 << 20));
    gzFile gz = gzopen(path.c_str(), "rb");
    int64_t have = 0;
    for (int n;
         (n = gzread(gz, out.data() + have,
                     static_cast<unsigned>(std::min<int64_t>(kMaxCall, out.size() - have)))) > 0;)
      have += n;
    gzclose(gz);
    out.resize(have);
    return out;
  }();
  return bytes;
}

// The argument's file form: 0 stored, 9 compressed, 1 stored and byte-swapped.
TreeWriteOptions FormOf(int form) {
  TreeWriteOptions options;
  options.compress = form == 9;
  options.big_endian = form == 1;
  return options;
}
int ZlibLevelOf(int form) { return form == 9 ? 9 : 0; }

std::string FileFor(int form) { return Folder() + "/scene" + std::to_string(form) + ".mtz"; }

void BM_WriteTree(benchmark::State& state) {
  const int form = static_cast<int>(state.range(0));
  const NodeTab& scene = Scene();
  for (auto _ : state)
    if (!WriteTreeFile(scene, FileFor(form).c_str(), FormOf(form))) state.SkipWithError("write");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Stream().size()));
}

// zlib writing the same bytes to a gzip file, flushed to the file system as the container does.
void BM_ZlibWrite(benchmark::State& state) {
  const int level = ZlibLevelOf(static_cast<int>(state.range(0)));
  const std::vector<uint8_t>& bytes = Stream();
  const std::string path = Folder() + "/zlib" + std::to_string(level) + ".gz";
  for (auto _ : state) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    gzFile gz = gzdopen(dup(fd), level ? "wb9" : "wb0");
    gzbuffer(gz, 1 << 18);
    for (int64_t at = 0; at < static_cast<int64_t>(bytes.size()); at += kMaxCall)
      gzwrite(gz, bytes.data() + at,
              static_cast<unsigned>(std::min<int64_t>(kMaxCall, bytes.size() - at)));
    gzclose(gz);
    fsync(fd);
    close(fd);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_ReadTree(benchmark::State& state) {
  const int form = static_cast<int>(state.range(0));
  if (!WriteTreeFile(Scene(), FileFor(form).c_str(), FormOf(form))) std::abort();
  // A first read, untimed, takes the tree's memory from the system; the timed reads reuse it,
  // as zlib's reads below reuse their buffer.
  delete ReadTreeFile(FileFor(form).c_str());
  double tree = 0, peak = 0;
  for (auto _ : state) {
    const int64_t before = live_bytes.load();
    peak_bytes.store(before);
    NodeTab* root = ReadTreeFile(FileFor(form).c_str());
    if (!root) state.SkipWithError(TreeFileErrorText());
    tree = static_cast<double>(live_bytes.load() - before);
    peak = static_cast<double>(peak_bytes.load() - before);
    state.PauseTiming();
    delete root;
    state.ResumeTiming();
  }
  state.counters["tree_MB"] = tree / (1 << 20);
  state.counters["peak_per_tree"] = peak / tree;
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Stream().size()));
}

// zlib reading the same stream into one buffer of its size.
void BM_ZlibRead(benchmark::State& state) {
  const int level = ZlibLevelOf(static_cast<int>(state.range(0)));
  if (!WriteTreeFile(Scene(), FileFor(level).c_str(), FormOf(level))) std::abort();
  std::vector<uint8_t> buffer(Stream().size(), 1);
  for (auto _ : state) {
    gzFile gz = gzopen(FileFor(level).c_str(), "rb");
    gzbuffer(gz, 1 << 17);
    int64_t have = 0;
    for (int n;
         (n = gzread(gz, buffer.data() + have,
                     static_cast<unsigned>(std::min<int64_t>(kMaxCall, buffer.size() - have)))) >
         0;)
      have += n;
    gzclose(gz);
    benchmark::DoNotOptimize(have);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(buffer.size()));
}

// Stored files take a fraction of a second a pass, so a few passes make one sample; level 9
// writes take about half a minute, so one.
#define TREE_FILE_BENCH(fn, form, iterations) \
  BENCHMARK(fn)->Arg(form)->Iterations(iterations)->Unit(benchmark::kMillisecond)
TREE_FILE_BENCH(BM_ZlibWrite, 0, 3);
TREE_FILE_BENCH(BM_WriteTree, 0, 3);
TREE_FILE_BENCH(BM_WriteTree, 1, 3);
TREE_FILE_BENCH(BM_ZlibWrite, 9, 1);
TREE_FILE_BENCH(BM_WriteTree, 9, 1);
TREE_FILE_BENCH(BM_ZlibRead, 0, 3);
TREE_FILE_BENCH(BM_ReadTree, 0, 3);
TREE_FILE_BENCH(BM_ReadTree, 1, 3);
TREE_FILE_BENCH(BM_ZlibRead, 9, 3);
TREE_FILE_BENCH(BM_ReadTree, 9, 3);

}  // namespace
}  // namespace molt
