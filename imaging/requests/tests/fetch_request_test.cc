// Frame requests built from a shot row: stages, field modes, the neutral values, the lens and
// colour tables, stabilisation, and the equality the frame cache keys on.
#include "imaging/requests/fetch_request.h"

#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "imaging/requests/request_tables.h"
#include "imaging/requests/tests/shot_row_fixture.h"

namespace molt {
namespace {

// Lens and colour tables that count their references; the name says which table ("mm..."
// tables compare plate widths).
struct FakeTable {
  std::string name;
  // Goes up on FindTable and AddRef and down on Release; the table tests expect it back at 0 once
  // every request holding the table is gone.
  int refs = 0;
};
// The service structures hold plain function pointers, so the fakes reach the fixture's map
// through this pointer, which the fixture sets in its constructor and clears in its destructor.
std::map<std::string, FakeTable>* g_tables = nullptr;

// Serves both find and acquire: a known name returns its entry with one reference taken for the
// caller, while an unknown name, the empty one included, returns null and counts nothing.
void* FindTable(const StringBuf& name) {
  auto it = g_tables->find(name.Text());
  if (it == g_tables->end()) return nullptr;
  ++it->second.refs;
  return &it->second;
}
void AddRef(void* t) { ++static_cast<FakeTable*>(t)->refs; }
void Release(void* t) { --static_cast<FakeTable*>(t)->refs; }
// A prefix test: rfind from position 0 matches only at the start, so "mm.lni" gives 1 and
// "lens.lni" 0.
int32_t MmSetting(const void* t) {
  return static_cast<const FakeTable*>(t)->name.rfind("mm", 0) == 0;
}
// Advanced parameter counts per lens type for these tests; NeedsWarpByLensType writes this many
// parameter channels and expects lensParams to hold exactly as many, with the classic type 1
// getting none.
int32_t ParamCount(int32_t type) {
  switch (type) {
    case 1:
      return 0;
    case 3:
    case 7:
      return 23;
    case 4:
      return 7;
    case 5:
    case 8:
      return 14;
    default:
      return 8;
  }
}
const LensTableServices kLens = {FindTable, AddRef, Release, MmSetting, ParamCount};
// The apply functions are left null, so colour tables are found and counted but never applied to
// pixels.
const ColorTableServices kColors = {FindTable, AddRef, Release};

class FetchRequestTest : public ShotRowTest {
 protected:
  // The map is filled before the services are installed, and the destructor uninstalls them, so no
  // request built after this fixture can reach the destroyed map.
  FetchRequestTest() {
    g_tables = &tables_;
    tables_["lens.lni"].name = "lens.lni";
    tables_["mm.lni"].name = "mm.lni";
    tables_["grade.cube"].name = "grade.cube";
    SetLensTableServices(&kLens);
    SetColorTableServices(&kColors);
  }
  ~FetchRequestTest() override {
    SetLensTableServices(nullptr);
    SetColorTableServices(nullptr);
    g_tables = nullptr;
  }

  FetchRequest Request(int32_t frame, int32_t stage = FULL_STAGE) {
    return FetchRequest(shots_, shot_, frame, stage);
  }
  // The fresh request goes first, as Equals takes its excusing conditions from that argument.
  bool Same(int32_t fresh_frame, int32_t stored_frame) {
    return FetchRequest::Equals(Request(fresh_frame), Request(stored_frame));
  }

  std::map<std::string, FakeTable> tables_;
};

// With only the fixture's new-shot values, depths come from SHOT_16BITSRC 1 and SHOT_16BITOUT -1,
// the range adjust 0.5 from SHOT_RANGEADJ, and the even sample's field of view is the fixture's
// fixed FOV default of pi/4. ProcessesNothing must hold so these requests stay interchangeable
// across frames.
TEST_F(FetchRequestTest, ANewShotProcessesNothing) {
  FetchRequest r = Request(7);
  EXPECT_EQ(r.frame, 7);
  EXPECT_EQ(r.wantAlpha, 0);
  EXPECT_EQ(r.srcDepth, 1);
  EXPECT_EQ(r.outDepth, 1);  // store depth -1: the processing depth
  EXPECT_EQ(r.subsample, 1);
  EXPECT_EQ(r.fieldsPerFrame, 1);
  EXPECT_EQ(r.lensType, 1);
  EXPECT_EQ(r.needsWarp, 0);
  EXPECT_EQ(r.stabFlags, 0);
  EXPECT_EQ(r.roi[2], 1.0);
  EXPECT_EQ(r.levels[1], 0.5);
  EXPECT_EQ(r.evenStab.v[StabSample::kFov], 0.7853981633974483);
  EXPECT_TRUE(r.ProcessesNothing());
  const FrameReadParams params = r.ReadParams();
  EXPECT_EQ(params.depthMode, 1);
  EXPECT_EQ(params.rangeAdjust, 0.5);
  // No check failed while any of these requests was built.
  EXPECT_TRUE(checks_.Take().empty());
}

TEST_F(FetchRequestTest, ShotSettingsReachTheRequest) {
  SetInt(SHOT_KEEPALPHA, 1);
  SetInt(SHOT_16BITOUT, 3);
  Channel(kShotEccentricityAttr, {{0, -2}});
  Channel(SHOT_PREBLUR, {{0, -1}});  // negative widths count as 0
  Channel(kShotLumaBlurAttr, {{0, 1}, {10, 3}});
  Channel(SHOT_PREROICTR, {{0, 0.1, 0.2}});
  Channel(SHOT_PREROISIZ, {});  // no keys: the whole image
  Channel(SHOT_PRELEVTRK, {});
  SetDouble(SHOT_PREPADT, 0.25);
  // With this gyro mode the fixture's 1920 by 1080 output at 16:9 reaches the request, and that
  // output size alone makes it need warp.
  SetInt(SHOT_GYRO_MODE, 0x80);
  FetchRequest r = Request(5);
  EXPECT_EQ(r.wantAlpha, 1);
  EXPECT_EQ(r.outDepth, 3);
  EXPECT_EQ(r.eccentricity, -4.0);  // v |v|
  EXPECT_EQ(r.blur, 0.0);
  // At frame 5 the keys (0, 1) and (10, 3) give 1 + (3 - 1) * 5 / 10 = 2.
  EXPECT_EQ(r.lumaBlur, 2.0);  // linear keys at frames 0 and 10
  EXPECT_EQ(r.roi[0], 0.1);
  EXPECT_EQ(r.roi[3], 1.0);
  // A levels channel without keys still leaves white at 1.
  EXPECT_EQ(r.levels[2], 1.0);
  EXPECT_EQ(r.padding[1], 0.25);
  EXPECT_EQ(r.outWidth, 1920);
  EXPECT_DOUBLE_EQ(r.outAspect, 16.0 / 9.0);
  EXPECT_EQ(r.needsWarp, 1);  // an output size

  // Without keep-alpha, channel 5 or alpha level 2 each still ask the reader for alpha.
  SetInt(SHOT_KEEPALPHA, 0);
  SetInt(SHOT_PRECHAN, 5);
  EXPECT_EQ(Request(0).wantAlpha, 1);
  SetInt(SHOT_PRECHAN, 0);
  SetInt(SHOT_ALFLEV, 2);
  EXPECT_EQ(Request(0).wantAlpha, 1);
}

TEST_F(FetchRequestTest, StagesFollowRawCaching) {
  SetInt(SHOT_PRESUB, 2);
  Channel(SHOT_PREBLUR, {{0, 1.5}});
  SetInt(kShotCurveEnableAttr, 1);
  // Raw caching off: every stage is a full request.
  EXPECT_TRUE(FetchRequest::Equals(Request(3, EARLY_STAGE), Request(3, FULL_STAGE)));
  EXPECT_TRUE(checks_.Take().empty());
  FetchRequest late = Request(3, LATE_STAGE);
  // With raw caching off a late-stage request fails a check and is built as a full one, so it
  // still carries the sub-sampling and the curves.
  EXPECT_EQ(checks_.Take(), std::vector<std::string>{"stage != LATE_STAGE"});
  EXPECT_EQ(late.subsample, 2);
  EXPECT_EQ(late.curveMask, 1);

  SetRawCaching(true);
  FetchRequest early = Request(3, EARLY_STAGE);
  EXPECT_EQ(early.subsample, 2);
  EXPECT_EQ(early.blur, 1.5);  // read because of the sub-sampling
  EXPECT_EQ(early.curveMask, 0);
  EXPECT_EQ(early.interp, 1);
  late = Request(3, LATE_STAGE);
  // The late stage takes neutral values for what the early stage already did, here sub-sampling 0,
  // and keeps the curves the early stage leaves out.
  EXPECT_EQ(late.subsample, 0);
  EXPECT_EQ(late.curveMask, 1);
  EXPECT_TRUE(checks_.Take().empty());

  // Stage 1 does not look at the curves, so any change of them keeps the requests equal.
  FetchRequest before = Request(3, EARLY_STAGE);
  SetCurve(0, {{0, 0.2}, {1, 1}}, {0, 0});
  EXPECT_TRUE(FetchRequest::Equals(Request(3, EARLY_STAGE), before));
  // Switches raw caching back off and re-caches the preference globals so it does not stay on past
  // this test.
  SetRawCaching(false);
}

TEST_F(FetchRequestTest, InterlacedFramesNameTheirSourceFrame) {
  SetInt(SHOT_INTLC, 1);
  // In field mode 1 working frames 10 and 11 are the two fields of source frame 5, so both
  // requests read frame 5 and compare equal.
  FetchRequest a = Request(10), b = Request(11);
  EXPECT_EQ(a.frame, 5);
  EXPECT_EQ(a.fieldsPerFrame, 2);
  EXPECT_TRUE(FetchRequest::Equals(a, b));
  SetInt(SHOT_INTLC, 2);
  EXPECT_TRUE(FetchRequest::Equals(Request(10), a));  // mode 2 against mode 1
  SetInt(SHOT_INTLC, 0);
  FetchRequest progressive = Request(5);
  // A progressive request for frame 5 matches the interlaced one only because neither processes
  // anything; with prescale 1.1 the field mode counts, in mode 3 as well as mode 0.
  EXPECT_TRUE(FetchRequest::Equals(progressive, a));  // nothing processed
  Channel(SHOT_PRESCALE, {{0, 1.1}});
  SetInt(SHOT_INTLC, 1);
  FetchRequest scaled_interlaced = Request(10);
  SetInt(SHOT_INTLC, 0);
  EXPECT_FALSE(FetchRequest::Equals(Request(5), scaled_interlaced));
  SetInt(SHOT_INTLC, 3);
  EXPECT_FALSE(FetchRequest::Equals(Request(5), scaled_interlaced));
}

TEST_F(FetchRequestTest, NaNNeverMatches) {
  Channel(SHOT_PREEXPOSE, {{0, std::numeric_limits<double>::quiet_NaN()}});
  FetchRequest r = Request(0);
  EXPECT_FALSE(FetchRequest::Equals(r, r));
  // The exposure goes back to 0 first so the second request holds only one NaN, the range adjust.
  Channel(SHOT_PREEXPOSE, {{0, 0}});
  SetDouble(SHOT_RANGEADJ, std::nan(""));
  FetchRequest q = Request(0);
  EXPECT_FALSE(FetchRequest::Equals(q, q));
}

// Aspects change only geometric work, so they are ignored while nothing is distorted; once
// distortion is 0.01 a different output aspect breaks equality, while two requests built from
// identical settings still match.
TEST_F(FetchRequestTest, AspectChangesMatterOnlyToGeometricWork) {
  FetchRequest stored = Request(0);
  SetDouble(SHOT_ASPECT, 2.0);
  EXPECT_TRUE(FetchRequest::Equals(Request(0), stored));
  SetDouble(SHOT_SRCASP, 2.0);
  EXPECT_TRUE(FetchRequest::Equals(Request(0), stored));
  Channel(SHOT_PREDISTORT, {{0, 0.01}});
  FetchRequest distorted = Request(0);
  SetDouble(SHOT_ASPECT, 1.7778);
  EXPECT_FALSE(FetchRequest::Equals(Request(0), distorted));
  EXPECT_TRUE(FetchRequest::Equals(Request(0), Request(0)));
}

TEST_F(FetchRequestTest, EachComparedSettingBreaksEquality) {
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"hue",
       [&] {
         Channel(SHOT_PREHUE, {{0, 10}});
       }},
      {"colour",
       [&] {
         Channel(SHOT_PRECOLOR, {{0, 0.5}});
       }},
      {"levels",
       [&] {
         Channel(SHOT_PRELEVTRK, {{0, 0.1, 0.5, 1}});
       }},
      {"channel", [&] { SetInt(SHOT_PRECHAN, 1); }},
      {"invert", [&] { SetInt(SHOT_PREINVERT, 1); }},
      {"interpolation", [&] { SetInt(SHOT_PREINTERP, 2); }},
      {"mirror", [&] { SetInt(SHOT_PREMIRROR, 1); }},
      {"denoise",
       [&] {
         Channel(kShotDenoiseAttr, {{0, 2}});
       }},
      {"padding", [&] { SetDouble(SHOT_PREPADR, 0.1); }},
      {"region",
       [&] {
         Channel(SHOT_PREROISIZ, {{0, 0.5, 0.5}});
       }},
      {"chroma blur",
       [&] {
         Channel(kShotChromaBlurAttr, {{0, 1}});
       }},
      {"high-pass",
       [&] {
         Channel(SHOT_PREHIPASS, {{0, 1}});
       }},
      {"depth", [&] { SetInt(SHOT_16BITSRC, 2); }},
      {"apply mode", [&] { SetInt(SHOT_PREAPPLY, 1); }},
      {"squeeze", [&] { SetDouble(SHOT_SQEZ, 2); }},
      {"vertical scale",
       [&] {
         Channel(kShotVertScaleAttr, {{0, 1.01}});
       }},
      {"curve", [&] { SetInt(kShotCurveEnableAttr, 2); }},
      {"lens type", [&] { SetInt(kShotLensKindAttr, 2); }},
      {"colour table", [&] { SetText(SHOT_PRECOLORNAME, "grade.cube"); }},
      {"vr mode", [&] { SetInt(kShotVrModeAttr, 1); }},
  };
  // Reset before each change so each request differs from the stored one by exactly one setting;
  // both argument orders are checked because Equals is asymmetric.
  for (const Change& change : changes) {
    Reset();
    FetchRequest stored = Request(4);
    change.apply();
    EXPECT_FALSE(FetchRequest::Equals(Request(4), stored)) << change.what;
    EXPECT_FALSE(FetchRequest::Equals(stored, Request(4))) << change.what;
  }
}

TEST_F(FetchRequestTest, LensAndColourTablesAreHeldAndComparedByIdentity) {
  SetText(SHOT_PRELENSNAME, "lens.lni");
  SetText(SHOT_PRECOLORNAME, "grade.cube");
  Channel(SHOT_PREDISTORT, {{0, 0.3}});
  {
    FetchRequest r = Request(2);
    EXPECT_EQ(r.lensTable, &tables_["lens.lni"]);
    EXPECT_EQ(r.distortion, 0.0);  // a lens table replaces the classic terms
    EXPECT_EQ(r.needsWarp, 1);
    EXPECT_EQ(tables_["lens.lni"].refs, 1);
    // The copy takes one more reference on each table: lens 1 to 2, colour 2 from r and the copy.
    FetchRequest copy(r);
    EXPECT_EQ(tables_["lens.lni"].refs, 2);
    EXPECT_EQ(tables_["grade.cube"].refs, 2);
    EXPECT_TRUE(FetchRequest::Equals(copy, r));
    // Assigning releases the copy's old references and takes the new ones, and the temporary's are
    // dropped, so the lens count stays 2.
    copy = Request(3);
    EXPECT_EQ(tables_["lens.lni"].refs, 2);
    // A table that measures in millimetres compares plate widths as well.
    SetDouble(SHOT_PLATEW, 24);
    // "lens.lni" has no mm setting, so plate widths 24 and 36 still compare equal; with "mm.lni"
    // they do not, and against r the lens tables differ by identity.
    EXPECT_TRUE(FetchRequest::Equals(Request(2), r));
    SetText(SHOT_PRELENSNAME, "mm.lni");
    FetchRequest mm = Request(2);
    SetDouble(SHOT_PLATEW, 36);
    EXPECT_FALSE(FetchRequest::Equals(Request(2), mm));
    EXPECT_FALSE(FetchRequest::Equals(Request(2), r));
    SetText(SHOT_PRELENSNAME, "unknown.lni");
    EXPECT_EQ(Request(2).lensTable, nullptr);
  }
  // Every request above has been destroyed, so every reference taken has been released.
  EXPECT_EQ(tables_["lens.lni"].refs, 0);
  EXPECT_EQ(tables_["mm.lni"].refs, 0);
  EXPECT_EQ(tables_["grade.cube"].refs, 0);
}

TEST_F(FetchRequestTest, NeedsWarpByLensType) {
  struct Case {
    int32_t type;
    std::map<int, double> params;  // parameters other than 0
    int32_t warp;
  };
  // The cases pin the no-warp sets: type 2 all 0, types 3 and 7 with parameters 20 and 21 at 1,
  // type 4 with 3 and 4 at 1, types 5 and 8 with 11 and 12 at 1. Any value off these, as 0.1 at 7
  // or 0.5 at 13, or all zeros for types 4 and 9, needs warp.
  const Case cases[] = {
      {2, {}, 0},
      {6, {{7, 0.1}}, 1},
      {3, {{20, 1}, {21, 1}}, 0},
      {7, {{20, 1}}, 1},
      {4, {{3, 1}, {4, 1}}, 0},
      {4, {}, 1},
      {5, {{11, 1}, {12, 1}}, 0},
      {8, {{11, 1}, {12, 1}, {13, 0.5}}, 1},
      {9, {}, 1},
  };
  for (const Case& c : cases) {
    Reset();
    SetInt(kShotLensKindAttr, c.type);
    for (int i = 0; i < ParamCount(c.type); ++i) {
      auto it = c.params.find(i);
      Channel(kShotLensParamAttr0 + i, {{0, it == c.params.end() ? 0.0 : it->second}});
    }
    FetchRequest r = Request(0);
    EXPECT_EQ(r.lensParams.Count(), ParamCount(c.type));
    EXPECT_EQ(r.needsWarp, c.warp) << "type " << c.type;
  }
  // Type 13 still yields a warping request but records the failed check shown.
  SetInt(kShotLensKindAttr, 13);
  EXPECT_EQ(Request(0).needsWarp, 1);
  EXPECT_EQ(checks_.Take(), std::vector<std::string>{"lensty == LENSTYPE_PERSP"});
}

TEST_F(FetchRequestTest, StabilisationSamplesFollowTheFieldMode) {
  SetInt(SHOT_GYRO_MODE, 0x21);
  store_.SuppressUndo();
  // Path samples 0 to 11 carry their index in the actual x and reference y values, so each
  // stabilisation sample shows which path sample it came from.
  for (int n = 0; n < 12; ++n) {
    const double act[3] = {double(n), 0, 0}, ref[3] = {0, double(n), 0};
    store_.Set(DT_VECTOR, act, sizeof(act), SHOT, 0, SHOT_GYRO_ACT, n);
    store_.Set(DT_VECTOR, ref, sizeof(ref), SHOT, 0, SHOT_GYRO_REF, n);
  }
  store_.EndUndoSuppress();
  Channel(SHOT_GYRO_FIXROT, {{0, 0.5}});
  struct Case {
    int32_t mode, frame, even_n, odd_n;  // -1: neutral
  };
  // Progressive and field mode 3 fill only the even sample and mode 4 only the odd; in modes 1 and
  // 2 working frame 6 takes path samples 6 and 7, even first in mode 1 and odd first in mode 2.
  const Case cases[] = {{0, 3, 3, -1}, {3, 3, 3, -1}, {4, 3, -1, 3}, {1, 6, 6, 7}, {2, 6, 7, 6}};
  for (const Case& c : cases) {
    SetInt(SHOT_INTLC, c.mode);
    FetchRequest r = Request(c.frame);
    EXPECT_EQ(r.stabFlags, 3) << c.mode;
    EXPECT_EQ(r.gyro21, 1);
    EXPECT_EQ(r.needsWarp, 1);
    auto check = [&](const StabSample& s, int32_t n) {
      if (n < 0) {
        EXPECT_EQ(s.v[StabSample::kRotation], 0.0) << c.mode;
        EXPECT_EQ(s.v[StabSample::kScale], 1.0);
        return;
      }
      EXPECT_EQ(s.v[StabSample::kActual], n) << c.mode;
      EXPECT_EQ(s.v[StabSample::kReference + 1], n);
      EXPECT_EQ(s.v[StabSample::kRotation], 0.5);
    };
    check(r.evenStab, c.even_n);
    check(r.oddStab, c.odd_n);
  }
  // Without paths only the fixed adjustments count; with neutral ones there are no samples.
  SetInt(SHOT_INTLC, 0);
  SetInt(SHOT_GYRO_MODE, 0);
  FetchRequest adjusted = Request(2);
  // With gyro mode 0 and a fixed rotation of 0.5 only the fixed adjustments count, giving flags 2,
  // no path values and gyro21 0.
  EXPECT_EQ(adjusted.stabFlags, 2);
  EXPECT_EQ(adjusted.evenStab.v[StabSample::kActual], 0.0);
  EXPECT_EQ(adjusted.gyro21, 0);
  Channel(SHOT_GYRO_FIXROT, {{0, 0}});  // one neutral key
  EXPECT_EQ(Request(2).stabFlags, 0);
  Channel(SHOT_GYRO_FIXROT, {{0, 0}, {5, 0}});  // two keys count, whatever their values
  EXPECT_EQ(Request(2).stabFlags, 2);
}

TEST_F(FetchRequestTest, ColourCurvesAtTheFrame) {
  // Bits 0 and 4: the Y curve and the S curve.
  SetInt(kShotCurveEnableAttr, 0x11);
  SetCurve(0, {{0, 0}, {0.5, 0.6}, {1, 1}}, {0, 1, 0});
  FetchRequest r = Request(0);
  EXPECT_EQ(r.curveX[0].Count(), 4);  // the corner point twice
  // The corner at index 1 is stored twice, so the point (0.5, 0.6) sits at both 1 and 2.
  EXPECT_EQ(r.curveY[0][2], 0.6);
  EXPECT_EQ(r.curveX[4].Count(), 2);
  EXPECT_EQ(r.curveX[1].Count(), 0);  // not enabled
  // From the fixture's curve range list 0, 0, 1, 1.
  EXPECT_EQ(r.curveQuad[3], 1.0);
  FetchRequest copy(r);
  EXPECT_TRUE(FetchRequest::Equals(copy, r));
  // Only the corner flag of the middle point changes, and that alone breaks equality.
  SetCurve(0, {{0, 0}, {0.5, 0.6}, {1, 1}}, {0, 0, 0});
  EXPECT_FALSE(FetchRequest::Equals(Request(0), r));
}

}  // namespace
}  // namespace molt
