// SGI: round trips of both depths with and without alpha and compression, the run-length
// packets byte for byte, and damaged tables and packets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/test_support/temp_folder.h"
#include "mediaio/sgi/sgi_format.h"
#include "mediaio/test_support/test_images.h"

namespace molt {
namespace {

// Reads the bytes from memory with the given alpha request and depth mode, using a fixed name in
// failure reports.
BufferHold Decode(const std::string& bytes, int32_t want_alpha = 0, int32_t depth = -1) {
  return BufferHold(ReadSGIMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                  FrameReadParams{want_alpha, depth, 0}, "test.sgi"));
}

TEST(Sgi, RunLengthPacketsAsSpecified) {
  std::vector<uint16_t> same(300, 9);
  std::string row;
  // 300 equal 8-bit samples give repeat packets of 127, 127 and 46, each followed by the sample,
  // then the terminating 0.
  EncodeSgiRow(same.data(), 300, false, &row);
  EXPECT_EQ(row, std::string("\x7F\x09\x7F\x09\x2E\x09\x00", 7));
  const uint16_t one = 200;
  row.clear();
  // A lone sample cannot start a run, so it becomes a literal packet of one.
  EncodeSgiRow(&one, 1, false, &row);
  EXPECT_EQ(row, std::string("\x81\xC8\x00", 3));
  const uint16_t mixed[6] = {1, 2, 5, 5, 5, 5};
  row.clear();
  // In the wide case, the literal packet holding 1 and 2 stops where the run of four 5s begins,
  // then the run follows, with every sample as a big-endian byte pair.
  EncodeSgiRow(mixed, 6, true, &row);
  EXPECT_EQ(row, std::string("\x00\x82\x00\x01\x00\x02\x00\x04\x00\x05\x00\x00", 12));
}

TEST(Sgi, RoundTripsBothDepthsAlphaAndCompression) {
  TempFolder folder;
  for (int32_t depth : {0, 1, 2}) {
    for (bool alpha : {false, true}) {
      for (bool compress : {false, true}) {
        SCOPED_TRACE(testing::Message() << depth << alpha << compress);
        BufferHold source = PatternImage(13, 6, depth, alpha);
        SGIMovieOutput w;
        w.SetFlag(compress);
        w.SetAlphaFlag(alpha);
        const std::string path = folder.File("rt.sgi");
        ASSERT_TRUE(w.WriteImage(path.c_str(), *source));
        BufferHold back(ReadSGIImage(path.c_str(), FrameReadParams{1, -1, 0}));
        ASSERT_TRUE(back);
        // 8-bit sources read back as 8-bit; 16-bit and half sources are written with two-byte
        // samples and read back as 16-bit.
        EXPECT_EQ(back->Is16Bit(), depth == 0 ? 0 : 1);
        EXPECT_EQ(MaxDifference16(*source, *back), 0);
        EXPECT_EQ(back->AlphaMode(), alpha ? 1 : -1);
        if (alpha) EXPECT_TRUE(SameAlpha(*source, *back));
        if (depth == 2) {
          const std::string bytes = FileBytes(path);
          EXPECT_EQ(bytes[3], 2);
          // Byte 3 is the sample size, and bytes 16 to 19 hold the maximum value, which is 65535
          // for wide files.
          EXPECT_EQ(bytes.substr(16, 4), std::string("\0\0\xFF\xFF", 4));
        }
      }
    }
  }
  // A 16-bit file read as 8 bits keeps its source depth.
  SGIMovieOutput w;
  ASSERT_TRUE(w.WriteImage(folder.File("w.sgi").c_str(), *PatternImage(4, 4, 1, false)));
  BufferHold narrow(ReadSGIImage(folder.File("w.sgi").c_str(), FrameReadParams{0, 0, 0}));
  EXPECT_EQ(narrow->Is16Bit(), 0);
  EXPECT_EQ(narrow->SourceDepth(), 1);
}

TEST(Sgi, DamagedFilesAreRefused) {
  std::vector<std::vector<uint16_t>> planes(3, std::vector<uint16_t>(4 * 3, 7));
  const std::string good = EncodeSgi(planes, 4, 3, false, true);
  ASSERT_TRUE(Decode(good));
  // Every shorter prefix must fail, because the header, a table or some row's stored length then
  // reaches past the end.
  for (size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(Decode(good.substr(0, n))) << n;
  std::string magic = good;
  magic[1] = 0;
  EXPECT_FALSE(Decode(magic));
  std::string grey = good;
  // Byte 11 is the low byte of the channel count, so this changes the file to one channel.
  grey[11] = 1;
  EXPECT_FALSE(Decode(grey));
  // A row offset far past the file, a length reaching past it, a run past the row's end.
  std::string offset = good;
  // This is the high byte of the first row offset.
  offset[512] = char(0x7F);
  EXPECT_FALSE(Decode(offset));
  std::string length = good;
  // The first length entry starts 36 bytes after the offset table (9 entries of 4 bytes each).
  // Setting its low byte to 240 makes the row reach past the end of the file.
  length[512 + 36 + 3] = char(0xF0);
  EXPECT_FALSE(Decode(length));
  std::string overrun = good;
  // Row data starts after the header and the two 36-byte tables. The first row, four equal
  // samples, is encoded as one run of 4, and this changes that run's count.
  const size_t first_row = 512 + 72;
  overrun[first_row] = 0x7F;  // a run of 127 in a row of 4
  EXPECT_FALSE(Decode(overrun));
}

}  // namespace
}  // namespace molt
