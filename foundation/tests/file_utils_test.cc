/*
 * Tests the file helpers on real files in a fresh temporary folder: 64-bit sizes, write times as
 * Windows file times, and whole-file reads into buffers released with std::free. Missing files and
 * folders give a zero size or a null buffer.
 */
#include "foundation/file_utils.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace molt {
namespace {

class FileUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/file_utils_test_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Write(const char* name, const std::string& bytes) {
    std::string path = dir_ + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
  }

  std::string dir_;
};

TEST_F(FileUtilsTest, SizeOfFilesMissingFilesAndFolders) {
  EXPECT_EQ(GetFileSize64(Write("a.bin", std::string(12345, 'x')).c_str()), 12345);
  EXPECT_EQ(GetFileSize64(Write("empty", "").c_str()), 0);
  EXPECT_EQ(GetFileSize64((dir_ + "/missing").c_str()), 0);
  EXPECT_EQ(GetFileSize64(dir_.c_str()), 0);
}

TEST_F(FileUtilsTest, WriteTimeIsAWindowsFileTime) {
  std::string path = Write("t.txt", "x");
  // 2020-01-01 00:00:00.1234567 UTC.
  struct timespec times[2] = {{1577836800, 123456789}, {1577836800, 123456789}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  // Preset to 1, so the later check shows that a failed lookup resets it to 0.
  uint64_t file_time = 1;
  ASSERT_TRUE(GetFileWriteTime(path.c_str(), &file_time));
  // (1577836800 + 11644473600) seconds times 10^7 gives 132223104000000000 units of 100 ns since
  // 1601; 123456789 ns adds 1234567, and the last 89 ns are truncated.
  EXPECT_EQ(file_time, 132223104001234567ULL);
  file_time = 1;
  EXPECT_FALSE(GetFileWriteTime((dir_ + "/missing").c_str(), &file_time));
  EXPECT_EQ(file_time, 0u);
}

TEST_F(FileUtilsTest, WholeFileReads) {
  // Holds a NUL and a 0xFF byte, so the read must go by size, not stop at a terminator.
  const std::string bytes("ab\0cd\xFF", 6);
  std::string path = Write("b.bin", bytes);
  int64_t size = -1;
  char* data = ReadWholeFile(path.c_str(), &size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(size, 6);
  EXPECT_EQ(std::string(data, 6), bytes);
  std::free(data);

  char* text = ReadTextFile(Write("t.txt", "line\n").c_str(), &size);
  ASSERT_NE(text, nullptr);
  // The size leaves out the terminator that EXPECT_STREQ relies on.
  EXPECT_EQ(size, 5);
  EXPECT_STREQ(text, "line\n");
  std::free(text);

  size = -1;
  // An empty file gives a null buffer but still reports size 0.
  EXPECT_EQ(ReadWholeFile(Write("empty", "").c_str(), &size), nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(ReadTextFile((dir_ + "/missing").c_str()), nullptr);
  EXPECT_EQ(ReadWholeFile(dir_.c_str()), nullptr);
}

}  // namespace
}  // namespace molt
