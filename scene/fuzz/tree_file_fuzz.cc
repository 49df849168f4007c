// libFuzzer target for the tree file reader. Every input is read as a file (gzip or plain);
// whatever reads must dump, and must write and read back identically in both byte orders. No
// input may raise a failed check.
// Crashes, leaks, reads past the data and oversized allocations are the sanitizers' to find.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/fuzz/fuzz_ui.h"
#include "scene/tests/tree_compare.h"
#include "scene/tree_file.h"

namespace molt {
namespace {

// Writes the tree to an in-memory file and reads it back.
std::unique_ptr<NodeTab> RoundTrip(const NodeTab& root, const std::string& path, bool big) {
  if (!WriteTreeFile(root, path.c_str(), {false, big})) {
    std::fprintf(stderr, "write failed: %s\n", TreeFileErrorText());
    std::abort();
  }
  return std::unique_ptr<NodeTab>(ReadTreeFile(path.c_str()));
}

// Whether a root of `count` slots written in that byte order is read in that order again: the
// first word, read little-endian, must be below 65536 exactly for little-endian files. Roots of
// 65536 slots or more are beyond the format in little-endian order, and in big-endian order
// when their low 16 bits are zero.
bool ByteOrderShows(int32_t count, bool big) {
  const auto c = static_cast<uint32_t>(count);
  const uint32_t as_little = big ? __builtin_bswap32(c) : c;
  return count == 0 || (as_little < 0x10000) != big;
}

// Round trips go through real files, in memory where the system offers it. The folder's name
// outlives the statics, as the clean-up runs at exit.
const std::string& ScratchFolder() {
  static const std::string* folder = [] {
    char shm[] = "/dev/shm/tree_file_fuzz.XXXXXX";
    char tmp[] = "/tmp/tree_file_fuzz.XXXXXX";
    const char* made = mkdtemp(shm);
    if (!made) made = mkdtemp(tmp);
    if (!made) std::abort();
    auto* name = new std::string(made);
    std::atexit([] {
      std::remove((ScratchFolder() + "/t.mtz").c_str());
      rmdir(ScratchFolder().c_str());
    });
    return name;
  }();
  return *folder;
}

}  // namespace
}  // namespace molt

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace molt;
  static FuzzUi ui;  // a failed check ends the run
  static ScopedUi scope(&ui);

  const int fd = memfd_create("tree", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return 0;
  }
  lseek(fd, 0, SEEK_SET);
  std::unique_ptr<NodeTab> root(ReadTreeFd(fd));
  close(fd);
  if (!root) return 0;

  static std::FILE* sink = std::fopen("/dev/null", "w");
  if (DumpNode(*root, sink, "") != 1) std::abort();

  const std::string path = ScratchFolder() + "/t.mtz";
  for (bool big : {false, true}) {
    if (!ByteOrderShows(root->Count(), big)) continue;
    std::unique_ptr<NodeTab> back = RoundTrip(*root, path, big);
    const std::string diff = back ? TreeDifference(root.get(), back.get()) : "unreadable";
    if (!diff.empty()) {
      std::fprintf(stderr, "round trip (%s) differs: %s (%s)\n", big ? "big" : "little",
                   diff.c_str(), TreeFileErrorText());
      std::abort();
    }
  }
  return 0;
}
