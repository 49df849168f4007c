// Helpers for tree file tests: a private folder, gzip files made and read with zlib's own file
// functions (so that the container is checked against zlib, not against itself), and a builder
// of raw stream bytes in either byte order.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "scene/tests/check_capture.h"
#include "scene/tree_file.h"

namespace molt {

using Bytes = std::vector<uint8_t>;

// Builds stream bytes: 32-bit ints and raw payload bytes, in little- or big-endian order.
class StreamBuilder {
 public:
  explicit StreamBuilder(bool big_endian = false) : big_(big_endian) {}

  StreamBuilder& Int(int32_t v) { return Value(&v, 4); }
  StreamBuilder& Dbl(double v) { return Value(&v, 8); }
  StreamBuilder& Flt(float v) { return Value(&v, 4); }
  // Raw bytes, never swapped.
  StreamBuilder& Raw(const Bytes& raw) {
    bytes_.insert(bytes_.end(), raw.begin(), raw.end());
    return *this;
  }
  StreamBuilder& Zeros(int n) { return Raw(Bytes(n, 0)); }
  const Bytes& bytes() const { return bytes_; }

 private:
  StreamBuilder& Value(const void* v, int n) {
    const auto* p = static_cast<const uint8_t*>(v);
    Bytes value(p, p + n);  // this machine is little-endian
    if (big_) std::reverse(value.begin(), value.end());
    return Raw(value);
  }

  bool big_;
  Bytes bytes_;
};

class TreeFileTest : public ::testing::Test {
 protected:
  TreeFileTest() {
    folder_ = std::filesystem::path(::testing::TempDir()) /
              ("tree_file_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    SetTreeFileRetryDelayForTest(0);
  }
  ~TreeFileTest() override {
    SetTreeFileRetryDelayForTest(750);
    std::filesystem::remove_all(folder_);
  }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  // Every file in the folder, by name.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  static Bytes ReadRaw(const std::string& path) {
    Bytes bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
      uint8_t chunk[4096];
      size_t n;
      while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
      std::fclose(f);
    }
    return bytes;
  }
  static void WriteRaw(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  // The decompressed stream of a gzip file, read by zlib.
  static Bytes Gunzip(const std::string& path) {
    Bytes bytes;
    gzFile gz = gzopen(path.c_str(), "rb");
    if (!gz) return bytes;
    uint8_t chunk[4096];
    int n;
    while ((n = gzread(gz, chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    gzclose(gz);
    return bytes;
  }
  // Writes `bytes` as a gzip file with zlib.
  static void Gzip(const std::string& path, const Bytes& bytes) {
    gzFile gz = gzopen(path.c_str(), "wb");
    ASSERT_NE(gz, nullptr);
    if (!bytes.empty()) gzwrite(gz, bytes.data(), static_cast<unsigned>(bytes.size()));
    gzclose(gz);
  }

  CheckCapture checks_;
  std::filesystem::path folder_;
};

}  // namespace molt
