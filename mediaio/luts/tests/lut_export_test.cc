// Writing a shot's colour settings as a ".cube" file and reading it back.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "imaging/requests/tests/shot_row_fixture.h"
#include "imaging/test_support/temp_folder.h"
#include "mediaio/luts/lut_export.h"
#include "mediaio/luts/lut_readers.h"

namespace molt {
namespace {

class LutExportTest : public ShotRowTest {
 protected:
  // The header line and the number of data rows of the written file.
  std::pair<std::string, int> Written(const std::string& path) {
    // The first line is the header, and every line after it counts as a data row.
    std::ifstream in(path);
    std::string header, line;
    std::getline(in, header);
    int rows = 0;
    while (std::getline(in, line)) ++rows;
    return {header, rows};
  }
  TempFolder folder_;
};

// A levels channel alone gives a 1-D table. Its 128 rows do not follow the size argument of 16,
// which only sets the grid of a 3-D table.
TEST_F(LutExportTest, LevelsGiveAOneDimensionalTableThatReadsBackTheSame) {
  Channel(SHOT_PRELEVTRK, {{0, 0.1, 0.4, 0.9}});
  std::string path = folder_.File("levels.cube");
  ASSERT_TRUE(WriteLutFile(store_, 0, 0, 16, path.c_str()));
  EXPECT_EQ(Written(path), std::make_pair(std::string("LUT_1D_SIZE 128"), 128));
  StringBuf error;
  ColorLut* lut = LoadColorLut(path.c_str(), false, &error);
  ASSERT_TRUE(lut) << error.Text();
  // The table read back must agree with the transform it came from to within 0.01 at each sampled
  // grey.
  ColorXform x = ColorXform::Build(store_, 0, 0);
  for (double v : {0.05, 0.3, 0.5, 0.77}) {
    double r = v, g = v, b = v;
    x.Apply(&r, &g, &b);
    float f[3] = {float(v), float(v), float(v)};
    lut->ApplyFloat(f, f, 1);
    EXPECT_NEAR(f[0], r, 0.01) << v;
  }
  // LoadColorLut returns the table with no references taken. Adding one first lets the Release
  // drop the only reference.
  lut->AddRef();
  ColorLut::Release(lut);
}

TEST_F(LutExportTest, SaturationGivesAGridAndBadSizesAreRefused) {
  Channel(SHOT_PRECOLOR, {{0, 1.2}});
  std::string path = folder_.File("sat.cube");
  ASSERT_TRUE(WriteLutFile(store_, 0, 0, 16, path.c_str()));
  // Saturation mixes channels, so a grid is written: 16 x 16 x 16 = 4096 rows.
  EXPECT_EQ(Written(path), std::make_pair(std::string("LUT_3D_SIZE 16"), 4096));
  // A size of 1 and a folder that does not exist both make the write fail.
  EXPECT_FALSE(WriteLutFile(store_, 0, 0, 1, folder_.File("one.cube").c_str()));
  EXPECT_FALSE(WriteLutFile(store_, 0, 0, 16, folder_.File("no/such/folder.cube").c_str()));
}

TEST_F(LutExportTest, LumaCurveScalesAllChannelsEqually) {
  SetInt(kShotCurveEnableAttr, 1);
  // The curve from (0,0) to (1,0.5) acts on brightness. Applying it scales red, green and blue by
  // the same factor (0.8 to 0.4, 0.4 to 0.2, 0.2 to 0.1), so the transform counts as mixing
  // channels.
  SetCurve(0, {{0, 0}, {1, 0.5}}, {0, 0});
  ColorXform x = ColorXform::Build(store_, 0, 0);
  EXPECT_TRUE(x.MixesChannels());
  double r = 0.8, g = 0.4, b = 0.2;
  x.Apply(&r, &g, &b);
  EXPECT_NEAR(r, 0.4, 1e-6);
  EXPECT_NEAR(g, 0.2, 1e-6);
  EXPECT_NEAR(b, 0.1, 1e-6);
}

}  // namespace
}  // namespace molt
