/*
 * Checks the lens-kind tables: counts, centre indices and names of all twelve kinds, the menu
 * order and its reverse, chosen spinner ranges, defaults and rescale powers. The last test checks
 * that kinds outside a table are reported through CheckCapture and answered with harmless values.
 */
#include "lens/lens_kinds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "scene/tests/check_capture.h"

namespace molt {
namespace {

TEST(LensKindsTest, CountsCentresAndNamesOfEveryKind) {
  struct Row {
    uint32_t kind;
    int32_t count, centre;
    const char* name;
    const char* first;
    const char* last;
  };
  // Each row holds kind, parameter count, HCTR index, kind name, and first and last parameter
  // names; for kind 1 the count is 0, so index count - 1 is -1 and both names are expected null.
  const Row rows[] = {
      {1, 0, -1, "Classic", nullptr, nullptr},
      {2, 8, 6, "Radial 4th-order", "C2", "VCTR"},
      {3, 23, 18, "Anamorphic 6th-order", "CX02", "ROT"},
      {4, 7, 5, "Radial+Squash", "Quadratic", "V Center"},
      {5, 14, 9, "Anamorphic, Merged 6th-order", "C02", "ROT"},
      {6, 8, 6, "Std. Radial 4th-order", "C2", "VCTR"},
      {7, 23, 18, "Std. Anamorphic 6th-order", "CX02", "ROT"},
      {8, 14, 9, "Std. Anamorphic, Merged 6th-order", "C02", "ROT"},
      {9, 8, 6, "Fisheye, Stereographic", "C2", "VCTR"},
      {10, 8, 6, "Fisheye, Equidistant", "C2", "VCTR"},
      {11, 8, 6, "Fisheye, Equisolid", "C2", "VCTR"},
      {12, 8, 6, "Fisheye, Orthographic", "C2", "VCTR"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.kind);
    EXPECT_EQ(LensParamCount(r.kind), r.count);
    EXPECT_EQ(PrepLensParamCount(r.kind), r.count);
    EXPECT_EQ(LensCenterParamIndex(r.kind), r.centre);
    EXPECT_EQ(MainDistortionParamIndex(r.kind), r.kind == 1 ? -1 : 0);
    EXPECT_STREQ(LensKindName(r.kind), r.name);
    const char* first = LensParamName(r.kind, 0);
    const char* last = LensParamName(r.kind, r.count - 1);
    // A null name becomes an empty string so that a missing name compares equal to an expected
    // null.
    EXPECT_EQ(first ? std::string(first) : "", r.first ? r.first : "");
    EXPECT_EQ(last ? std::string(last) : "", r.last ? r.last : "");
    EXPECT_EQ(LensParamName(r.kind, r.count), nullptr);
    EXPECT_EQ(LensParamName(r.kind, -1), nullptr);
    // Only kinds with a list have a centre pair; index 0 is always a distortion term.
    if (r.centre >= 0) {
      EXPECT_TRUE(IsCentreOrRot(r.kind, r.centre));
      EXPECT_TRUE(IsCentreOrRot(r.kind, r.centre + 1));
      EXPECT_FALSE(IsCentreOrRot(r.kind, 0));
    }
  }
  EXPECT_STREQ(LensParamName(3, 12), "CY24");
  EXPECT_STREQ(LensParamName(5, 13), "ROT");
  EXPECT_EQ(LensParamName(5, 14), nullptr);
  // Rotation is the last parameter of the anamorphic kinds: index 22 for kind 3, 13 for kind 8;
  // index 20 is not a centre or rotation term.
  EXPECT_TRUE(IsCentreOrRot(3, 22));
  EXPECT_TRUE(IsCentreOrRot(8, 13));
  EXPECT_FALSE(IsCentreOrRot(3, 20));
  EXPECT_TRUE(IsCentreOrRot(1, 0));  // a kind without a list: everything is fixed
}

TEST(LensKindsTest, MenuOrderAndItsReverse) {
  const int32_t order[] = {1, 4, 2, 6, 3, 5, 7, 8, 9, 10, 11, 12};
  for (int p = 0; p < 12; ++p) {
    EXPECT_EQ(LensKindAtMenuPosition(p), order[p]);
    EXPECT_EQ(LensMenuPosition(order[p]), p);
  }
  // Positions outside 0 to 11 give kind 1, and the unknown kind 13 gives position 0, which is also
  // kind 1's position.
  EXPECT_EQ(LensKindAtMenuPosition(12), 1);
  EXPECT_EQ(LensKindAtMenuPosition(-1), 1);
  EXPECT_EQ(LensMenuPosition(13), 0);
  EXPECT_EQ(LensKindName(0), nullptr);
  EXPECT_EQ(LensKindName(13), nullptr);
}

TEST(LensKindsTest, RangesDefaultsAndRescalePowers) {
  // Spinner set-ups the panels show.
  EXPECT_EQ(LensParamMin(4, 3), -10);
  EXPECT_EQ(LensParamMax(4, 3), 10);
  EXPECT_EQ(LensParamDefault(4, 3), 1);
  EXPECT_EQ(LensParamMin(9, 4), 0);
  EXPECT_EQ(LensParamMax(9, 4), 20);
  EXPECT_EQ(LensParamDefault(9, 4), 1);
  EXPECT_EQ(LensParamDefault(3, 20), 1);
  EXPECT_EQ(LensParamMin(3, 21), 0.1);
  // The rotation ranges are not symmetric, and differ between the two anamorphic families.
  EXPECT_DOUBLE_EQ(LensParamMin(3, 22), -0.2617993877991494);
  EXPECT_DOUBLE_EQ(LensParamMax(7, 22), 0.08726646259971647);
  EXPECT_DOUBLE_EQ(LensParamMin(5, 13), -0.08726646259971647);
  EXPECT_DOUBLE_EQ(LensParamMax(8, 13), 0.2617993877991494);
  // An index past the table gets the general row.
  EXPECT_EQ(LensParamMin(2, 40), -5);
  EXPECT_EQ(LensParamMax(2, 40), 5);
  EXPECT_EQ(LensParamDefault(2, 40), 0);

  // With s = 2 the factor is 2 to the table power: power 4 gives 16, power 3 gives 8, power 6
  // gives 64, power 0 gives 1.
  EXPECT_EQ(LensParamRescaleFactor(3, 20, 2), 1);   // HSCL
  EXPECT_EQ(LensParamRescaleFactor(3, 12, 2), 16);  // CY24
  EXPECT_EQ(LensParamRescaleFactor(4, 1, 2), 8);    // Cubic
  EXPECT_EQ(LensParamRescaleFactor(5, 5, 2), 64);   // C06
  // In the fisheye list only indices 6 and 7, the centre pair, scale with power 1.
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(LensParamRescaleFactor(11, i, 2), i >= 6 ? 2 : 1) << i;
}

TEST(LensKindsTest, KindsOutsideTheTablesAreReportedAndAnsweredHarmlessly) {
  // The capture collects every reported check made while it lives; Take returns them and, as the
  // second Take shows, empties the capture.
  CheckCapture checks;
  EXPECT_EQ(LensParamCount(13), 0);
  EXPECT_EQ(LensParamCount(0), 0);
  EXPECT_EQ(LensCenterParamIndex(0), 0);
  EXPECT_EQ(MainDistortionParamIndex(99), 0);
  // For the range, default and rescale functions kind 1 counts as outside 2 to 12, so it is
  // reported like 0, 13 and 99.
  EXPECT_EQ(LensParamMin(1, 0), -5);
  EXPECT_EQ(LensParamDefault(13, 0), 0);
  EXPECT_EQ(LensParamRescaleFactor(1, 0, 2), 1);
  const auto reported = checks.Take();
  // Each of the seven calls above reports exactly once, all with the same text.
  EXPECT_EQ(reported.size(), 7u);
  for (const std::string& c : reported) EXPECT_EQ(c, "0|solveparm");
  // The maximum answers without a report.
  EXPECT_EQ(LensParamMax(1, 0), 5);
  EXPECT_TRUE(checks.Take().empty());
}

}  // namespace
}  // namespace molt
