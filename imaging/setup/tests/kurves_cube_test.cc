// The curve editor's cube export of a shot's curves.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "imaging/filters/kurve_histogram.h"
#include "imaging/requests/tests/shot_row_fixture.h"
#include "imaging/test_support/temp_folder.h"

namespace molt {
namespace {

class KurvesCubeTest : public ShotRowTest {
 protected:
  // Collects only the lines starting with "LUT_", in file order, for comparison.
  std::vector<std::string> Headers(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("LUT_", 0) == 0) out.push_back(line);
    return out;
  }
  TempFolder folder_;
};

TEST_F(KurvesCubeTest, PartsFollowTheEnabledChannels) {
  // The R bit alone gives a 1D table of 128 entries; the size argument 8 does not show in it.
  SetInt(kShotCurveEnableAttr, 1 << 1);  // R only
  std::string r = folder_.File("r.cube");
  ASSERT_TRUE(WriteKurvesCube(store_, 0, 0, 8, r.c_str()));
  EXPECT_EQ(Headers(r), (std::vector<std::string>{"LUT_1D_SIZE 128", "LUT_1D_INPUT_RANGE 0.000000 1"}));
  SetInt(kShotCurveEnableAttr, 1 << 4);  // S only
  std::string s = folder_.File("s.cube");
  ASSERT_TRUE(WriteKurvesCube(store_, 0, 0, 8, s.c_str()));
  EXPECT_EQ(Headers(s), (std::vector<std::string>{"LUT_3D_SIZE 8", "LUT_3D_INPUT_RANGE 0 1"}));
  // A cube size of 1 is refused.
  EXPECT_FALSE(WriteKurvesCube(store_, 0, 0, 1, s.c_str()));
}

}  // namespace
}  // namespace molt
