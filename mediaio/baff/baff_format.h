// The layout of a disk-cache (".baff") file: a 2664-byte header in the first 4096-byte page,
// a presence byte per frame from offset 4096, then one fixed-size record per frame holding the
// decoded buffer's pixel memory and, at a 4096-byte boundary after it, its alpha plane. All
// integers are little-endian.
#pragma once

#include <cstdint>
#include <string>

#include "imaging/buffers/pixel_types.h"

namespace molt {

inline constexpr int32_t kBaffHeaderSize = 2664;
inline constexpr int32_t kBaffTableOffset = 4096;
inline constexpr int32_t kBaffPathOffset = 612;
inline constexpr int32_t kBaffPathSize = 2044;

struct BaffHeader {
  PixelAccess layout{};
  int32_t tableOffset = kBaffTableOffset;
  int32_t firstRecord = 0;
  int32_t recordSize = 0;
  int32_t frameCount = 0;
  double frameRate = 0;
  double aspect = 0;
  int32_t firstFileNumber = 0;
  int32_t pixelBytes = 0;
  int32_t alphaOffset = 0;
  int32_t alphaBytes = 0;
  uint64_t sourceTime = 0;
  std::string sourcePath;

  // A header for a new file: the sizes and offsets follow from the layout and frame count.
  // False when the file would be larger than the offsets can say.
  bool Plan(const PixelAccess& access, int32_t frames);
  int64_t FileSize() const { return int64_t{firstRecord} + int64_t{frameCount} * recordSize; }

  void Write(uint8_t* bytes) const;  // kBaffHeaderSize bytes
  // Reads and checks a header of a file of `file_size` bytes: the magic, a layout an image
  // class can have, pixel and alpha sizes that agree with the layout, records that hold them,
  // and a file exactly as large as the header says. False for anything else.
  bool Read(const uint8_t* bytes, int64_t file_size);
};

// n rounded up to a multiple of 4096.
inline int64_t RoundPage(int64_t n) { return (n + 4095) & ~int64_t{4095}; }

}  // namespace molt
