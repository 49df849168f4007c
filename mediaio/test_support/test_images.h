// Test images for the format tests: buffers of every sample kind filled with a pattern that
// differs in every channel and pixel, and comparisons at a tolerance.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "imaging/buffers/buffer_create.h"
#include "mediaio/common/read_support.h"

namespace molt {

// The pattern's 16-bit value of channel c (0 red, 1 green, 2 blue, 3 alpha) at (x, y).
inline uint16_t Pattern16(int32_t x, int32_t y, int c) {
  return static_cast<uint16_t>((x * 4099 + y * 7919 + c * 21841 + x * y * 13) & 0xFFFF);
}
inline uint8_t Pattern8(int32_t x, int32_t y, int c) { return Pattern16(x, y, c) >> 8; }

// A buffer of depth code `depth` (0 8-bit, 1 16-bit, 2 half, 3 float) filled with the
// pattern; with `alpha` an alpha plane of the pattern's channel 3.
inline BufferHold PatternImage(int32_t w, int32_t h, int32_t depth, bool alpha) {
  BufferHold image(NewImgBufferOfDepth(w, h, depth, depth));
  std::vector<uint16_t> row(static_cast<size_t>(w) * 4);
  std::vector<uint8_t> a(w);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      for (int c = 0; c < 4; ++c) {
        row[4 * x + c] = depth == 0 ? Pattern8(x, y, c) * 257 : Pattern16(x, y, c);
      }
      a[x] = Pattern8(x, y, 3);
    }
    image->SetRowRGBA64(0, y, w, row.data());
  }
  if (alpha) {
    image->SetAlphaMode(1);
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) a[x] = Pattern8(x, y, 3);
      image->SetAlphaRow(0, y, w, a.data());
    }
  }
  return image;
}

// The largest difference of the RGB samples (16-bit scale) between two buffers of one size.
inline int MaxDifference16(const ImgBuffer& a, const ImgBuffer& b) {
  EXPECT_EQ(a.Wid(), b.Wid());
  EXPECT_EQ(a.Hei(), b.Hei());
  if (a.Wid() != b.Wid() || a.Hei() != b.Hei()) return 1 << 20;
  std::vector<uint16_t> ra(static_cast<size_t>(a.Wid()) * 4), rb(ra.size());
  int worst = 0;
  for (int32_t y = 0; y < a.Hei(); ++y) {
    a.GetRowRGBA64(0, y, a.Wid(), ra.data());
    b.GetRowRGBA64(0, y, b.Wid(), rb.data());
    for (int32_t x = 0; x < a.Wid(); ++x) {
      for (int c = 0; c < 3; ++c) {
        const int d = std::abs(int(ra[4 * x + c]) - int(rb[4 * x + c]));
        if (d > worst) worst = d;
      }
    }
  }
  return worst;
}

// Whether both alpha rows agree everywhere.
inline bool SameAlpha(const ImgBuffer& a, const ImgBuffer& b) {
  std::vector<uint8_t> ra(a.Wid()), rb(b.Wid());
  for (int32_t y = 0; y < a.Hei(); ++y) {
    a.GetAlphaRow(0, y, a.Wid(), ra.data());
    b.GetAlphaRow(0, y, b.Wid(), rb.data());
    if (ra != rb) return false;
  }
  return true;
}

// The whole file as bytes.
inline std::string FileBytes(const std::string& path) {
  std::string bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    std::fclose(f);
  }
  return bytes;
}

// The output of a shell command (for the independent tools), or "" when it fails.
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  if (std::FILE* p = popen((command + " 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    if (pclose(p) != 0) out.clear();
  }
  return out;
}

inline bool ToolInstalled(const char* tool) {
  return !CommandOutput(std::string("command -v ") + tool).empty();
}

}  // namespace molt
