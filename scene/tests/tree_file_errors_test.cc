// Damaged and foreign files are refused with a reason and leave the store as it was; failed
// writes leave the previous file as it was.
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "scene/scene_store.h"
#include "scene/tests/tree_compare.h"
#include "scene/tests/tree_file_fixture.h"

namespace molt {
namespace {

constexpr const char* kEndsEarly = "input file ends early";
constexpr const char* kCorrupt = "input file is corrupt";
constexpr const char* kNegative = "negative count or length in input file";
constexpr const char* kBeyondEnd = "count or length beyond the end of input file";
constexpr const char* kBadType = "bad entry type in input file";
constexpr const char* kBadLength = "impossible element length in input file";
constexpr const char* kTooDeep = "tables nested too deeply in input file";
constexpr const char* kTrailing = "data after the end of the tree in input file";

StreamBuilder S() { return StreamBuilder(); }

Bytes Deep(int levels) {
  StreamBuilder s;
  s.Int(1);
  for (int i = 0; i < levels; ++i) s.Int(DT_NOD).Int(1);
  s.Int(DT_NUL);
  return s.bytes();
}

Bytes RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  Bytes bytes(n);
  for (auto& b : bytes) b = static_cast<uint8_t>(gen());
  return bytes;
}

// Limits this process's data to what it has now plus `extra` bytes, then reads each file:
// true when every read failed for want of data ("ends early"), which a read that allocated
// what the file claims could not reach.
bool RefusedWithinDataLimit(const std::vector<std::string>& paths, long extra) {
  std::ifstream status("/proc/self/status");
  std::string line;
  long data_kb = 0;
  while (std::getline(status, line))
    if (line.rfind("VmData:", 0) == 0) data_kb = std::strtol(line.c_str() + 7, nullptr, 10);
  const rlimit limit{static_cast<rlim_t>(data_kb * 1024 + extra), RLIM_INFINITY};
  if (setrlimit(RLIMIT_DATA, &limit) != 0) return false;
  for (const std::string& path : paths) {
    NodeTab* tree = ReadTreeFile(path.c_str());
    if (tree || std::string(TreeFileErrorText()) != kEndsEarly) return false;
  }
  return true;
}

// Reads `path` into a new, empty store and expects the read to fail with `text`, leaving the
// store empty, with its own root.
void ExpectRefused(const std::string& path, const char* text) {
  SceneStore store;
  NodeTab* root = store.Root();
  EXPECT_EQ(store.ReadFile(path.c_str()), 0);
  EXPECT_STREQ(TreeFileErrorText(), text);
  EXPECT_EQ(store.Root(), root);
  EXPECT_EQ(store.Root()->Count(), 0);
}

TEST_F(TreeFileTest, DamagedAndForeignStreamsAreRefusedWithTheirReason) {
  // Each stream is tried as a plain file and gzip-compressed.
  struct Case {
    const char* name;
    Bytes stream;
    const char* text;
  };
  const Case cases[] = {
      {"empty file", {}, kEndsEarly},
      {"three bytes", {1, 0, 0}, kEndsEarly},
      {"elements missing", S().Int(1).Int(DT_LIS).Int(DT_INT).Int(4).Int(10).Int(0).Int(1).bytes(),
       kBeyondEnd},
      {"datum cut short", S().Int(1).Int(DT_STR).Int(100).Raw({'a', 'b'}).bytes(), kBeyondEnd},
      {"slot kinds missing", S().Int(3).Int(DT_INT).Int(4).Int(5).bytes(), kEndsEarly},
      {"text file", Bytes{'N', 'o', 't', ' ', 'a', ' ', 's', 'c', 'e', 'n', 'e', '\n'}, kBeyondEnd},
      {"image file", Bytes{0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13}, kNegative},
      {"negative root count", S().Int(-1).bytes(), kNegative},
      {"negative table count", S().Int(1).Int(DT_NOD).Int(-5).bytes(), kNegative},
      {"negative datum size", S().Int(1).Int(DT_INT).Int(-4).Int(0).bytes(), kNegative},
      {"negative list count", S().Int(1).Int(DT_LIS).Int(DT_INT).Int(4).Int(-1).Int(0).bytes(),
       kNegative},
      {"negative element length", S().Int(1).Int(DT_LIS).Int(DT_INT).Int(-4).Int(0).bytes(),
       kNegative},
      {"huge table count", S().Int(1).Int(DT_NOD).Int(0x7fffffff).Int(0).bytes(), kBeyondEnd},
      {"huge list count",
       S().Int(1).Int(DT_LIS).Int(DT_TRACKERKEY).Int(12).Int(0x7fffffff).Zeros(12).bytes(),
       kBeyondEnd},
      {"huge element length", S().Int(1).Int(DT_LIS).Int(DT_INT).Int(0x7fffffff).Int(0).bytes(),
       kBeyondEnd},
      {"huge datum", S().Int(1).Int(DT_TEXTURE).Int(0x7fffffff).Zeros(8).bytes(), kBeyondEnd},
      {"zero-length elements", S().Int(1).Int(DT_LIS).Int(DT_INT).Int(0).Int(1000).bytes(),
       kBadLength},
      {"CoarseCoef list of 1-byte elements",
       S().Int(1).Int(DT_LIS).Int(DT_COARSECOEF).Int(1).Int(100000).Zeros(100001).bytes(),
       kBadLength},
      {"negative kind", S().Int(1).Int(-3).Int(0).bytes(), kBadType},
      {"absurd kind", S().Int(1).Int(0x10000).Int(0).bytes(), kBadType},
      {"negative element type", S().Int(1).Int(DT_LIS).Int(-1).Int(4).Int(0).Zeros(4).bytes(),
       kBadType},
      {"data after the tree", S().Int(1).Int(DT_NUL).Int(99).bytes(), kTrailing},
      {"tables nested 250 deep", Deep(250), kTooDeep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRaw(Path("plain.mtz"), c.stream);
    ExpectRefused(Path("plain.mtz"), c.text);
    Gzip(Path("gzip.mtz"), c.stream);
    ExpectRefused(Path("gzip.mtz"), c.text);
  }
  EXPECT_TRUE(checks_.Take().empty());
}

TEST_F(TreeFileTest, NestingUpToTheLimitReads) {
  WriteRaw(Path("deep.mtz"), Deep(200));
  std::unique_ptr<NodeTab> back(ReadTreeFile(Path("deep.mtz").c_str()));
  EXPECT_NE(back, nullptr) << TreeFileErrorText();
}

TEST_F(TreeFileTest, DamagedGzipFilesAreRefused) {
  // A valid tree of a list of 200000 random ints: cut in half, the file still holds more than
  // the reader takes in at once, so only reading on finds the end.
  const Bytes noise = RandomBytes(800000, 3);
  Gzip(Path("good.mtz"),
       S().Int(1).Int(DT_LIS).Int(DT_INT).Int(4).Int(200000).Int(0).Raw(noise).bytes());
  const Bytes good = ReadRaw(Path("good.mtz"));
  ASSERT_GT(good.size(), 800000u);

  Bytes cut(good.begin(), good.begin() + good.size() / 2);
  WriteRaw(Path("cut.mtz"), cut);
  ExpectRefused(Path("cut.mtz"), kEndsEarly);

  // Every byte of the tree is there, the gzip stream's checksum and length are not.
  Bytes no_trailer(good.begin(), good.end() - 8);
  WriteRaw(Path("no_trailer.mtz"), no_trailer);
  ExpectRefused(Path("no_trailer.mtz"), kEndsEarly);

  Bytes bad_crc = good;
  bad_crc[bad_crc.size() - 8] ^= 0x55;
  WriteRaw(Path("bad_crc.mtz"), bad_crc);
  ExpectRefused(Path("bad_crc.mtz"), kCorrupt);

  // Damage inside the data: the tree still parses, the checksum at the end does not match.
  Bytes bad_data = good;
  bad_data[good.size() / 2] ^= 0x01;
  WriteRaw(Path("bad_data.mtz"), bad_data);
  ExpectRefused(Path("bad_data.mtz"), kCorrupt);
}

TEST_F(TreeFileTest, MissingFilesAndFoldersAreRefused) {
  ExpectRefused(Path("missing.mtz"), "couldn't open input file");
  ExpectRefused(folder_.string(), "couldn't read input file");
}

// A file may claim far more than it holds while staying within what its compressed size could
// expand to; storage must follow the data that arrive, not the claim.
TEST_F(TreeFileTest, ClaimsBeyondTheDataCostNoMoreMemoryThanTheData) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizer shadow memory defeats the data limit";
#endif
  const Bytes noise = RandomBytes(200000, 1);  // incompressible: the file is about 200 KB
  const Bytes datum = S().Int(1).Int(DT_TEXTURE).Int(150 << 20).Raw(noise).bytes();
  const Bytes list =
      S().Int(1).Int(DT_LIS).Int(DT_TEXTURE).Int(1).Int(150 << 20).Zeros(1).Raw(noise).bytes();
  const Bytes upgraded =
      S().Int(1).Int(DT_LIS).Int(DT_FOVKEY).Int(12).Int(10 << 20).Zeros(12).Raw(noise).bytes();
  Gzip(Path("datum.mtz"), datum);
  Gzip(Path("list.mtz"), list);
  Gzip(Path("upgraded.mtz"), upgraded);
  // In a child process whose data may grow by 48 MB at most, each read must fail cleanly for
  // want of data, not for want of memory.
  const std::vector<std::string> paths = {Path("datum.mtz"), Path("list.mtz"),
                                          Path("upgraded.mtz")};
  EXPECT_EXIT(std::exit(RefusedWithinDataLimit(paths, 48 << 20) ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
}

// ---- Writing

TEST_F(TreeFileTest, AFileThatCannotBeCreatedIsReported) {
  NodeTab root;
  EXPECT_EQ(WriteTreeFile(root, Path("no/such/folder/t.mtz").c_str(), {}), 0);
  EXPECT_STREQ(TreeFileErrorText(), "couldn't open output file");
  EXPECT_TRUE(Files().empty());
}

// A tree of about 2 MB of data, enough to reach the disk during the write.
std::unique_ptr<NodeTab> LargeTree() {
  auto root = std::make_unique<NodeTab>();
  root->GrowTo(1);
  auto* list = new ListHdr(DT_INT, nullptr, 4);
  list->ResizeRaw(500000);
  const Bytes noise = RandomBytes(2000000, 2);
  std::memcpy(list->Data(), noise.data(), noise.size());
  root->Exchange(0, list);
  return root;
}

TEST_F(TreeFileTest, AWriteThatFailsHalfWayLeavesTheOldFile) {
  NodeTab small;
  ASSERT_EQ(WriteTreeFile(small, Path("scene.mtz").c_str(), {}), 1);
  const Bytes old = ReadRaw(Path("scene.mtz"));
  const std::unique_ptr<NodeTab> root = LargeTree();

  // The file system refuses files beyond 256 KB (EFBIG), as a full disk would refuse space.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  const rlimit small_files{256 << 10, saved.rlim_max};
  setrlimit(RLIMIT_FSIZE, &small_files);
  const int result = WriteTreeFile(*root, Path("scene.mtz").c_str(), {});
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_EQ(result, 0);
  const std::string text = TreeFileErrorText();
  EXPECT_EQ(text.rfind("write failed " + std::to_string(EFBIG) + ", writing ", 0), 0u) << text;
  EXPECT_NE(text.back(), '\n');  // a message text, shown as it is
  EXPECT_EQ(ReadRaw(Path("scene.mtz")), old);
  EXPECT_EQ(Files(), std::vector<std::string>{"scene.mtz"});  // no temporary file left
}

// As on Windows, a folder or a read-only file is not replaced; a link is followed and kept.
TEST_F(TreeFileTest, FoldersAndReadOnlyFilesAreRefusedAndLinksFollowed) {
  NodeTab root;
  std::filesystem::create_directory(Path("taken"));
  EXPECT_EQ(WriteTreeFile(root, Path("taken").c_str(), {}), 0);
  EXPECT_STREQ(TreeFileErrorText(), "couldn't open output file");
  EXPECT_TRUE(std::filesystem::is_directory(Path("taken")));

  ASSERT_EQ(WriteTreeFile(root, Path("locked.mtz").c_str(), {}), 1);
  const Bytes old = ReadRaw(Path("locked.mtz"));
  std::filesystem::permissions(Path("locked.mtz"), std::filesystem::perms::owner_read);
  const std::unique_ptr<NodeTab> large = LargeTree();
  EXPECT_EQ(WriteTreeFile(*large, Path("locked.mtz").c_str(), {}), 0);
  EXPECT_STREQ(TreeFileErrorText(), "couldn't open output file");
  EXPECT_EQ(ReadRaw(Path("locked.mtz")), old);

  std::filesystem::permissions(Path("locked.mtz"), std::filesystem::perms::owner_all);
  std::filesystem::create_symlink("locked.mtz", Path("link.mtz"));
  ASSERT_EQ(WriteTreeFile(*large, Path("link.mtz").c_str(), {}), 1) << TreeFileErrorText();
  EXPECT_TRUE(std::filesystem::is_symlink(Path("link.mtz")));
  std::unique_ptr<NodeTab> back(ReadTreeFile(Path("locked.mtz").c_str()));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(TreeDifference(large.get(), back.get()), "");
  EXPECT_EQ(Files(), (std::vector<std::string>{"link.mtz", "locked.mtz", "taken"}));
}

// A value whose type code a file cannot carry fails the write instead of vanishing from it.
TEST_F(TreeFileTest, TypesBeyondTheFormatFailTheWrite) {
  ASSERT_EQ(WriteTreeFile(NodeTab(), Path("scene.mtz").c_str(), {}), 1);
  const Bytes old = ReadRaw(Path("scene.mtz"));
  const int32_t value = 7;
  auto* list = new ListHdr(0x10000, nullptr, 4);
  for (NodeHdr* odd : {static_cast<NodeHdr*>(new Datum(0x10000, 4, &value)),
                       static_cast<NodeHdr*>(list)}) {
    auto root = std::make_unique<NodeTab>();
    root->GrowTo(2);
    root->Exchange(0, new Datum(DT_INT, 4, &value));
    root->Exchange(1, odd);
    EXPECT_EQ(WriteTreeFile(*root, Path("scene.mtz").c_str(), {}), 0);
    EXPECT_STREQ(TreeFileErrorText(), "a value of type 65536 cannot be stored in a file");
    EXPECT_EQ(ReadRaw(Path("scene.mtz")), old);
  }
  EXPECT_EQ(Files(), std::vector<std::string>{"scene.mtz"});
}

TEST_F(TreeFileTest, ReplacingAFileKeepsItsPermissions) {
  NodeTab root;
  ASSERT_EQ(WriteTreeFile(root, Path("private.dat").c_str(), {}), 1);
  std::filesystem::permissions(Path("private.dat"), std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_write);
  const std::unique_ptr<NodeTab> large = LargeTree();
  ASSERT_EQ(WriteTreeFile(*large, Path("private.dat").c_str(), {}), 1);
  EXPECT_EQ(std::filesystem::status(Path("private.dat")).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::unique_ptr<NodeTab> back(ReadTreeFile(Path("private.dat").c_str()));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(TreeDifference(large.get(), back.get()), "");
}

}  // namespace
}  // namespace molt
