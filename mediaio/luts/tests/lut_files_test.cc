// Reading the colour-map formats and applying the tables they give.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "foundation/ui_services.h"
#include "imaging/test_support/temp_folder.h"
#include "mediaio/luts/color_lut.h"
#include "mediaio/luts/lut_readers.h"

namespace molt {
namespace {

// Tables from LoadColorLut arrive with no references taken. The deleter adds one and releases it,
// so a unique_ptr can own a table.
struct Unref {
  void operator()(ColorLut* t) const {
    t->AddRef();
    ColorLut::Release(t);
  }
};
using LutPtr = std::unique_ptr<ColorLut, Unref>;

class LutFilesTest : public ::testing::Test {
 protected:
  // The text is written into the temporary folder under `name`, whose extension chooses the
  // reader. The warning goes to `error`, or is dropped when none is given.
  LutPtr Load(const std::string& name, const std::string& text, StringBuf* error = nullptr) {
    StringBuf ignored;
    return LutPtr(LoadColorLut(folder_.Write(name, text).c_str(), false, error ? error : &ignored));
  }
  // Expects the load to fail and returns the warning, so tests can look for the line number it
  // names.
  std::string Error(const std::string& name, const std::string& text) {
    StringBuf error;
    EXPECT_EQ(Load(name, text, &error), nullptr) << name;
    return error.Text();
  }
  // Eight rows whose red value is the row's index, so each grid entry's red shows which row filled
  // it.
  static std::string EightRows() {
    std::string rows;
    for (int i = 0; i < 8; ++i) rows += std::to_string(i) + " 0 0\n";
    return rows;
  }
  TempFolder folder_;
};

TEST_F(LutFilesTest, CubeGridFillsRedFastestAnd3dlBlueFastest) {
  LutPtr cube = Load("a.cube", "LUT_3D_SIZE 2\n" + EightRows());
  ASSERT_TRUE(cube);
  // Entry (r, g, b) got row r + 2g + 4b in the cube file...
  EXPECT_EQ(cube->gridF[cube->Index(1, 0, 0) * 3], 1);
  EXPECT_EQ(cube->gridF[cube->Index(0, 1, 0) * 3], 2);
  EXPECT_EQ(cube->gridF[cube->Index(0, 0, 1) * 3], 4);
  // ...and row 4r + 2g + b in the .3dl file, whose values are 12-bit.
  LutPtr dl = Load("a.3dl", "0 4095\n" + EightRows());
  ASSERT_TRUE(dl);
  EXPECT_FLOAT_EQ(dl->gridF[dl->Index(0, 0, 1) * 3], 1 / 4095.f);
  EXPECT_FLOAT_EQ(dl->gridF[dl->Index(0, 1, 0) * 3], 2 / 4095.f);
  EXPECT_FLOAT_EQ(dl->gridF[dl->Index(1, 0, 0) * 3], 4 / 4095.f);
  // The key is the file name without folder and extension.
  EXPECT_EQ(cube->key, "a");
}

TEST_F(LutFilesTest, CubeKeywordsTitlesAndErrors) {
  // Keywords match in either case and lines starting with '#' are skipped. A quoted title replaces
  // the file name as the key.
  LutPtr lower = Load("b.cube", "# comment\ntitle \"Warm Look\"\nlut_3d_size 2\n" + EightRows());
  ASSERT_TRUE(lower);
  EXPECT_EQ(lower->key, "Warm Look");
  EXPECT_NE(Error("c.cube", "LUT_3D_SIZE 2\nLUT_4D_SIZE 3\n").find("line 2"), std::string::npos);
  EXPECT_NE(Error("d.cube", "TITLE\n").find("line 1"), std::string::npos);
  EXPECT_NE(Error("e.cube", "0 0 0\n0 0\n").find("' line 2"), std::string::npos);
  // Grids that the interpolation cannot use, or that do not fit in memory, are refused.
  for (const char* size : {"0", "1", "-5", "100000", "2147483647"})
    EXPECT_NE(Error("f.cube", std::string("LUT_3D_SIZE ") + size + "\n").find("line 1"),
              std::string::npos) << size;
  // A ".3dl" first line holding one number is refused there.
  EXPECT_NE(Error("g.3dl", "0\n1 2 3\n").find("line 1"), std::string::npos);
  EXPECT_NE(Error("h.csp", "CSPLUTV100\n3D\n1\n0\n0\n1\n0\n0\n1\n0\n0\n1 2 2\n").find("line 12"),
            std::string::npos);
}

TEST_F(LutFilesTest, IdentityOneDimensionalTableLeavesColoursAlone) {
  LutPtr lut = Load("id.cube", "LUT_1D_SIZE 3\n0 0 0\n0.5 0.5 0.5\n1 1 1\n");
  ASSERT_TRUE(lut);
  // An identity 1-D table keeps neither curves nor grid, so both paths leave the values as they
  // were, floats outside 0..1 included.
  EXPECT_FALSE(lut->HasCurves());
  EXPECT_FALSE(lut->HasGrid());
  uint16_t px[4] = {1, 30000, 65535, 7};
  lut->Apply16(px, px, 1);
  EXPECT_EQ(px[0], 1);
  EXPECT_EQ(px[1], 30000);
  float f[3] = {-0.5f, 0.25f, 2};
  lut->ApplyFloat(f, f, 1);
  EXPECT_EQ(f[0], -0.5f);
  EXPECT_EQ(f[2], 2);
}

TEST_F(LutFilesTest, InputRangesShapeTheGrid) {
  // The grid maps each colour to red = its red: range 0..2 puts 1.0 in the middle of the grid.
  std::string grid = "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 0 0\n1 0 0\n0 0 0\n1 0 0\n0 0 0\n1 0 0\n";
  // With input range 0..2, an input of 1 lands halfway along the grid, between red 0 and red 1, so
  // red comes out 0.5.
  LutPtr ranged = Load("r.cube", "LUT_3D_INPUT_RANGE 0 2\n" + grid);
  ASSERT_TRUE(ranged);
  float f[3] = {1, 1, 1};
  ranged->ApplyFloat(f, f, 1);
  EXPECT_NEAR(f[0], 0.5, 1e-6);
  // 1-D outputs go into the 3-D domain first: halved for 0..2, all 0 for a zero-width range.
  const std::string rows = grid.substr(14);
  // grid.substr(14) skips "LUT_3D_SIZE 2\n" (14 characters). The 1-D rows come before the 3-D
  // rows. An identity curve's output of 1 becomes 0.5 in range 0..2, and 0 when the range is 1..1.
  LutPtr both = Load("s.cube", "LUT_1D_SIZE 2\nLUT_3D_INPUT_RANGE 0 2\n" + grid.substr(0, 14) + "0 0 0\n1 1 1\n" + rows);
  ASSERT_TRUE(both && both->curve[0]);
  EXPECT_DOUBLE_EQ(both->curve[0]->Eval(1), 0.5);
  LutPtr flat = Load("t.cube", "LUT_1D_SIZE 2\nLUT_3D_INPUT_RANGE 1 1\n" + grid.substr(0, 14) + "0 0 0\n1 1 1\n" + rows);
  ASSERT_TRUE(flat && flat->curve[0]);
  EXPECT_EQ(flat->curve[0]->Eval(1), 0);
}

TEST_F(LutFilesTest, FileNamesChooseTheReader) {
  // An extension of only digits counts as none, and ".txt" has no reader, so both loads fail.
  EXPECT_EQ(Load("grade.0012", "LUT_3D_SIZE 2\n" + EightRows()), nullptr);
  EXPECT_EQ(Load("grade.txt", "LUT_3D_SIZE 2\n" + EightRows()), nullptr);
  // Extensions match in any case, and the key drops the extension.
  LutPtr upper = Load("Film.CUBE", "LUT_3D_SIZE 2\n" + EightRows());
  ASSERT_TRUE(upper);
  EXPECT_EQ(upper->key, "Film");
  StringBuf base, ext;
  // Backslashes and a drive prefix split the path too.
  SplitLutName("C:\\luts\\Film.CUBE", &base, &ext);
  EXPECT_EQ(base, "Film");
  EXPECT_EQ(ext, ".CUBE");
}

TEST_F(LutFilesTest, CspCountsLinesAroundMetadataAndChecksGridRows) {
  std::string head =
      "CSPLUTV100\n3D\n\nBEGIN METADATA\nanything\nEND METADATA\n"
      "2\n0 1\n0 0.5\n  indented line is skipped\n2\n0 1\n0 1\n2\n0 1\n0 1\n2 2 2\n";
  std::string rows;
  for (int i = 0; i < 8; ++i) rows += "0.5 0.25 0\n";
  LutPtr csp = Load("a.csp", head + rows);
  ASSERT_TRUE(csp);
  ASSERT_TRUE(csp->curve[0]);
  EXPECT_EQ(csp->curve[1], nullptr);  // identity
  EXPECT_DOUBLE_EQ(csp->curve[0]->Eval(1), 0.5);
  EXPECT_NE(Error("b.csp", head + "1 2 3 4\n").find("line 13"), std::string::npos);
  EXPECT_NE(Error("c.csp", "CSPLUTV100\n3D\n2\n0 1\n0 0.5 9\n").find("line 5"), std::string::npos);
  EXPECT_NE(Error("d.csp", "CSPLUTV100\n1D\n").find("line 2"), std::string::npos);
}

TEST_F(LutFilesTest, CurveTablesNeedTheirExactRowCount) {
  std::string rows;
  // Each row is "0,i,16383": red constant 0, green identity, blue constant at the top. 16383 rows
  // are one short of the 16384 a ".ilut" needs, and the warning shows both counts.
  for (int i = 0; i < 16383; ++i) rows += "0," + std::to_string(i) + ",16383\n";
  std::string error = Error("short.ilut", rows);
  EXPECT_NE(error.find("', 16383 vs expected 16384."), std::string::npos) << error;
  LutPtr ilut = Load("full.ilut", rows + "0,16383,16383\n");
  ASSERT_TRUE(ilut);
  EXPECT_TRUE(ilut->curve[0]);      // constant 0
  EXPECT_FALSE(ilut->curve[1]);     // identity
  uint16_t px[4] = {40000, 40000, 40000, 0};
  // 40000 becomes 0 in red, stays 40000 in green and becomes 65535 in blue.
  ilut->Apply16(px, px, 1);
  EXPECT_EQ(px[0], 0);
  EXPECT_EQ(px[1], 40000);
  EXPECT_EQ(px[2], 65535);
}

TEST_F(LutFilesTest, SixteenBitBlendStaysInsideTheGrid) {
  std::string text = "LUT_3D_SIZE 33\n";
  for (int b = 0; b < 33; ++b)
    for (int g = 0; g < 33; ++g)
      for (int r = 0; r < 33; ++r) text += std::to_string(r / 32.0) + " " + std::to_string(g / 32.0) + " 0\n";
  LutPtr lut = Load("big.cube", text);
  ASSERT_TRUE(lut);
  // 65535 blends entries 31 and 32 with fraction 65535/65536.
  uint16_t px[8] = {65535, 0, 65535, 0, 32768, 16384, 0, 0};
  lut->Apply16(px, px, 2);
  uint32_t e31 = static_cast<uint32_t>(std::rint(31 / 32.0 * 65535)), e32 = 65535;
  // 65535 weights entry 31 by 1 and entry 32 by 65535, and the sum is shifted right by 16.
  EXPECT_EQ(px[0], (e31 * 1 + e32 * 65535) >> 16);
  EXPECT_EQ(px[1], 0);
  EXPECT_NEAR(px[4], 32768, 2);  // halfway between grid entries
  EXPECT_NEAR(px[5], 16384, 2);
  // The float path clamps: -0.2 and 1.3 take the first and last entries exactly.
  float f[6] = {-0.2f, 1.3f, 0, 0.515625f, 0.25f, 1};
  // 0.515625 is 16.5/32, halfway between entries 16 and 17. Because the grid is linear, the input
  // comes back unchanged.
  lut->ApplyFloat(f, f, 2);
  EXPECT_EQ(f[0], 0);
  EXPECT_EQ(f[1], 1);
  EXPECT_NEAR(f[3], 0.515625, 1e-5);
  EXPECT_NEAR(f[4], 0.25, 1e-5);
}

// The line through (-0.5,0) and (1.5,1) is sampled over 0..1 only: the first sample is 0.25 and
// the last is 0.75. Eval clamps, so Eval(9) gives 1.
TEST(LutCurveTest, ClipsToTheUnitRangeAndFillsEveryEntry) {
  Tab<double> x, y;
  x.Append(-0.5), x.Append(1.5);
  y.Append(0), y.Append(1);  // y = (x + 0.5) / 2
  std::unique_ptr<LutCurve> c(MakeLutCurve(x, y));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->samples[0], static_cast<uint16_t>(std::rint(0.25 * 65535)));
  EXPECT_EQ(c->samples[65535], static_cast<uint16_t>(std::rint(0.75 * 65535)));
  EXPECT_NEAR(c->samples[32768], 0.5 * 65535, 1);
  EXPECT_DOUBLE_EQ(c->Eval(0.5), 0.5);
  EXPECT_DOUBLE_EQ(c->Eval(9), 1);
  // Every segment outside 0..1: no curve.
  Tab<double> far_x, far_y;
  far_x.Append(2), far_x.Append(3);
  far_y.Append(0), far_y.Append(1);
  // Both points lie beyond 1, so no curve is made.
  EXPECT_EQ(MakeLutCurve(far_x, far_y), nullptr);
}

}  // namespace
}  // namespace molt
