// Every analytic partial of an observation against central finite differences of the predicted
// image position, over the lens variants (none, quadratic, every classic term, with and without
// the zoom-normalised radius and a vertical ratio) and the three ways an object is posed.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "solver/bundle/bundle_state.h"
#include "solver/bundle/tests/synthetic_fixture.h"
#include "solver/partials/observation_partials.h"

namespace molt {
namespace {

struct LensCase {
  const char* name;
  int32_t lensMode;
  double k2, k3, k4, cx, cy, ecc2, fref, slope;
  int32_t zoom;
  int32_t solve;  // classic calculate bits: quadratic, cubic, quartic, centre, squash, slope, ref
  const char* variant;
};

const LensCase kLensCases[] = {
    {"null", kLensFixedUnknown, 0, 0, 0, 0, 0, 1, 1.7, 1, 0, 0, "Null"},
    {"zooming null", kLensZooming, 0, 0, 0, 0, 0, 1, 1.7, 1, 0, 0, "Null"},
    {"quadratic", kLensFixedUnknown, 0.08, 0, 0, 0.01, -0.02, 1, 1.7, 1, 0, 9, "Quad"},
    {"quadratic normalised", kLensZooming, 0.08, 0, 0, 0, 0, 1, 1.7, 1, 1, 1, "Quad"},
    {"ratio not solved", kLensFixedUnknown, 0.05, 0, 0, 0, 0, 1, 1.3, 0.8, 0, 1, "Maxi"},
    {"every term", kLensFixedUnknown, 0.05, -0.03, 0.02, 0.01, 0.02, 1.2, 1.3, 0.8, 0, 127, "Maxi"},
    {"every term normalised", kLensZooming, 0.05, 0.03, 0.02, 0.01, 0.02, 0.9, 1.3, 0.7, 1, 127,
     "Maxi"},
};

class ObservationPartialsTest : public SyntheticTest {
 protected:
  // Builds a small solve with a moving object posed as `is_object`, and the lens of `lc`.
  Crank& Setup(const LensCase& lc, int32_t is_object) {
    SyntheticSpec spec;
    spec.frames = 4;
    spec.points = 5;
    spec.lockedPoints = 0;
    SetShotRange(0, 0, spec.frames - 1);
    const int32_t mover = AddMovingObject();
    for (int k = 0; k < 3; ++k) AddSpanTracker(mover, 0, spec.frames - 1, k + 1);
    Crank& c = BuildSynthetic(spec);
    CrankLens& lens = *c.lenses[0];
    lens.lensMode = lc.lensMode;
    LensRecord& r = lens.lens;
    r.k2 = lc.k2, r.k3 = lc.k3, r.k4 = lc.k4, r.cx = lc.cx, r.cy = lc.cy, r.ecc2 = lc.ecc2;
    r.fref = lc.fref, r.slope = lc.slope, r.zoom = lc.zoom;
    for (int i = 0; i < 7; ++i) lens.classicSolve[i] = (lc.solve >> i) & 1;
    for (int32_t i = 0; i < spec.frames; ++i) lens.focal[i] = 1 + 0.05 * i;
    CrankObj& obj = c.Obj(mover);
    obj.is_object = is_object;
    obj.worldSize = 10;
    Matrix angles(3, 1);
    for (int32_t i = 0; i < spec.frames; ++i) {
      obj.SetCamValid(i, 1);
      angles(0) = 0.1 * i, angles(1) = -0.2, angles(2) = 0.05;
      obj.rot[i].SetRotation3(angles);
      // In the camera's frame the object sits ahead of it; in the world, ahead of the path.
      obj.pos[i](0) = 0.5, obj.pos[i](1) = 0.2, obj.pos[i](2) = is_object == OBJ_IN_CAM ? -15 : -12;
    }
    obj.validCount = spec.frames;
    for (size_t k = 0; k < obj.trk.size(); ++k) {
      CrankTrk& t = *obj.trk[k];
      t.solved = 1;
      t.position(0) = 0.7 * k - 0.5, t.position(1) = 0.3 * k, t.position(2) = -0.4 * k;
      for (CrankTrk::Obs& o : t.obs) o = {0.1f, -0.05f, 0.8f};
    }
    c.BuildBundleLayout();
    st_ = std::make_unique<BundleState>(c);
    st_->Allocate();
    st_->MakePartiaLenses();
    return c;
  }

  void Predict(int32_t o, int32_t f, const CrankTrk& t, double out[2]) {
    st_->MakePartiaLenses();
    ASSERT_TRUE(PredictObservation(*st_, o, f, t, out));
  }

  // Central difference of the weighted prediction by a change applied through `nudge(h)`.
  void Numeric(int32_t o, int32_t f, const CrankTrk& t, const std::function<void(double)>& nudge,
               double out[2]) {
    const double h = 1e-6;
    double p[2], m[2];
    nudge(h);
    Predict(o, f, t, p);
    nudge(-2 * h);
    Predict(o, f, t, m);
    nudge(h);
    const double a = crank_->lenses[0]->aspect;
    const double w = t.obs[f].weight;
    out[0] = (p[0] - m[0]) / (2 * h) * w * a;
    out[1] = (p[1] - m[1]) / (2 * h) * w;
  }

  void Expect(const double analytic[2], const double numeric[2], const std::string& what) {
    for (int r = 0; r < 2; ++r) {
      EXPECT_NEAR(analytic[r], numeric[r], 1e-6 * (1 + std::fabs(numeric[r]))) << what << " row " << r;
    }
  }

  // Checks every part of the observation of tracker k of object o at frame f; false when there
  // is none.
  bool CheckObservation(int32_t o, int32_t f, int32_t k, const std::string& label) {
    Crank& c = *crank_;
    CrankObj& obj = c.Obj(o);
    CrankTrk& t = *obj.trk[k];
    if (!t.WeightedAt(f)) return false;
    CrankLens& lens = *c.lenses[0];
    ObservationJacobian jac;
    PartialsWorkspace& scratch = st_->workspaces[0];
    st_->MakePartiaLenses();
    EXPECT_TRUE(BuildObservation(*st_, o, f, t, scratch, jac)) << label;
    const Observation& ob = jac.ob;
    const double S = obj.worldSize;
    for (int i = 0; i < 3; ++i) {
      double num[2];
      Numeric(o, f, t, [&](double h) { t.position(i) += h * S; }, num);
      const double an[2] = {ob.point[i], ob.point[3 + i]};
      Expect(an, num, label + " point " + std::to_string(i));
    }
    // Pose parts: the object's first, then its camera's (objects in the world).
    for (int32_t part = 0; part < ob.blockPartCount; ++part) {
      const ObsPart& P = ob.blockParts[part];
      if (P.n == 1) {
        double num[2];
        Numeric(o, f, t, [&](double h) { lens.focal[f] += h; }, num);
        const double an[2] = {P.J[0], P.J[1]};
        Expect(an, num, label + " frame fov");
        continue;
      }
      CrankObj& who = part == 0 ? obj : *lens.cameraObj;
      for (int i = 0; i < P.n; ++i) {
        double num[2];
        if (i < 3) {
          Numeric(o, f, t, [&](double h) {
            Matrix w(3, 1), turn(3, 3), r(3, 3);
            w(i) = h;
            turn.SetRotation3(w);
            r.SetProduct(turn, who.rot[f]);
            who.rot[f].CopyFrom(r);
          }, num);
        } else {
          Numeric(o, f, t, [&](double h) { who.pos[f](i - 3) += h * who.worldSize; }, num);
        }
        const double an[2] = {P.J[i], P.J[P.n + i]};
        Expect(an, num, label + " pose part " + std::to_string(part) + " col " + std::to_string(i));
      }
    }
    // The lens's global columns.
    const LensColumns& cols = st_->lensColumns[0];
    const int32_t n = c.bundleProblem.lenses[0].global_count;
    auto lensCol = [&](int32_t col, const char* what, const std::function<void(double)>& nudge) {
      if (col < 0) return;
      double num[2];
      Numeric(o, f, t, nudge, num);
      const double an[2] = {scratch.lensCols(0, col), scratch.lensCols(1, col)};
      Expect(an, num, label + " lens " + what);
    };
    if (n > 0) {
      LensRecord& r = lens.lens;
      lensCol(cols.fov, "fov", [&](double h) { lens.focalScale += h; });
      lensCol(cols.quadratic, "quadratic", [&](double h) { r.k2 += h; });
      lensCol(cols.cubic, "cubic", [&](double h) { r.k3 += h; });
      lensCol(cols.quartic, "quartic", [&](double h) { r.k4 += h; });
      lensCol(cols.centre, "centre x", [&](double h) { r.cx += h; });
      if (cols.centre >= 0) lensCol(cols.centre + 1, "centre y", [&](double h) { r.cy += h; });
      lensCol(cols.squash, "squash", [&](double h) { r.ecc2 += h; });
      lensCol(cols.slope, "slope", [&](double h) { r.slope += h; });
      lensCol(cols.ref, "reference", [&](double h) { r.fref += h; });
    }
    return true;
  }

  std::unique_ptr<BundleState> st_;
};

TEST_F(ObservationPartialsTest, CameraObservationsMatchFiniteDifferences) {
  for (const LensCase& lc : kLensCases) {
    SCOPED_TRACE(lc.name);
    TearDown();
    SetUp();
    Setup(lc, OBJ_IN_CAM);
    EXPECT_NE(std::string(typeid(*st_->partia[0]).name()).find(lc.variant), std::string::npos);
    int32_t checked = 0;
    for (int32_t f = 0; f < 4; ++f)
      for (int32_t k = 0; k < 5; ++k) checked += CheckObservation(0, f, k, std::string(lc.name) + " camera");
    EXPECT_GE(checked, 8);
  }
}

TEST_F(ObservationPartialsTest, MovingObjectObservationsMatchFiniteDifferences) {
  for (int32_t kind : {OBJ_IN_CAM, OBJ_IN_WLD}) {
    for (const LensCase& lc : {kLensCases[1], kLensCases[5]}) {
      SCOPED_TRACE(std::string(lc.name) + (kind == OBJ_IN_CAM ? " in camera" : " in world"));
      TearDown();
      SetUp();
      Setup(lc, kind);
      for (int32_t k = 0; k < 3; ++k) EXPECT_TRUE(CheckObservation(1, 2, k, lc.name));
    }
  }
}

// An anamorphic lens: the vertical projection's depth grows by the anamorphic distance, which
// changes every y-row partial, and the solved distance has its own column.
TEST_F(ObservationPartialsTest, AnamorphicDistanceMatchesFiniteDifferences) {
  // The camera's own trackers, then those of an object posed in the world.
  for (int32_t o : {0, 1}) {
    SCOPED_TRACE(o);
    TearDown();
    SetUp();
    doc_->objects().SetObjAdvLensType(kCamera, LENSTYPE_ANAMORPH6);
    SetObj(kCamera, kObjAnaDistModeAttr, ALPMODE_CALCULATE);
    doc_->objects().SetAnaDistKey(kCamera, 0, 4.0);
    Crank& c = Setup(kLensCases[1], o == 0 ? OBJ_IN_CAM : OBJ_IN_WLD);
    CrankLens& lens = *c.lenses[0];
    ASSERT_TRUE(lens.anaTrack);
    CrankParam::Key& key = lens.anaTrack->keys[0];
    ASSERT_GE(key.column, 0);
    int32_t checked = 0;
    for (int32_t f = 0; f < 4; ++f) {
      for (size_t k = 0; k < 3; ++k) {
        CrankTrk& t = *c.Obj(o).trk[k];
        if (!CheckObservation(o, f, k, "anamorphic")) continue;
        double num[2];
        Numeric(o, f, t, [&](double h) { key.value += h; }, num);
        PartialsWorkspace& scratch = st_->workspaces[0];
        const double an[2] = {scratch.lensCols(0, key.column), scratch.lensCols(1, key.column)};
        Expect(an, num, "anamorphic distance");
        EXPECT_NE(num[1], 0);
        ++checked;
      }
    }
    EXPECT_GE(checked, 8);
  }
}

// A solved rolling shutter: the residual compares the prediction with the observation less its
// readout motion, and the rolling-shutter column is the residual's derivative (negated) by the
// rolling shutter, on rows above and below the centre, with neighbours on both sides, one side
// or none.
TEST_F(ObservationPartialsTest, RollingShutterMatchesFiniteDifferences) {
  Crank& c = Setup(kLensCases[2], OBJ_IN_CAM);
  CrankLens& lens = *c.lenses[0];
  lens.solveRolling = 1;
  lens.rollingShutter = 0.3;
  CrankObj& cam = c.Obj(0);
  for (size_t k = 0; k < cam.trk.size(); ++k) {
    CrankTrk& t = *cam.trk[k];
    const float side = k % 2 ? 1.0f : -1.0f;
    for (int32_t f = 0; f < 4; ++f) {
      t.obs[f] = {0.1f + 0.04f * f, side * (0.3f + 0.05f * f * f), 0.8f};
    }
    // Above the centre frame 0 has no neighbour left and frame 2 takes the next one; below it
    // frame 1 takes the previous one and frame 3 has none.
    if (k == 2) t.obs[1].weight = 0;
    if (k == 3) t.obs[2].weight = 0;
  }
  c.BuildBundleLayout();
  st_ = std::make_unique<BundleState>(c);
  st_->Allocate();
  const int32_t rs = c.bundleProblem.lenses[0].rolling_shutter_offset;
  ASSERT_GE(rs, 0);
  PartialsWorkspace& scratch = st_->workspaces[0];
  int32_t checked = 0;
  for (size_t k = 0; k < cam.trk.size(); ++k) {
    CrankTrk& t = *cam.trk[k];
    for (int32_t f = 0; f < 4; ++f) {
      if (!t.WeightedAt(f)) continue;
      SCOPED_TRACE("tracker " + std::to_string(k) + " frame " + std::to_string(f));
      const double h = 1e-6;
      double residual[2][2];
      for (int s = 0; s < 2; ++s) {
        lens.rollingShutter = 0.3 + (s ? -h : h);
        ObservationJacobian jac;
        st_->MakePartiaLenses();
        ASSERT_TRUE(BuildObservation(*st_, 0, f, t, scratch, jac));
        residual[s][0] = jac.ob.r[0], residual[s][1] = jac.ob.r[1];
      }
      lens.rollingShutter = 0.3;
      ObservationJacobian jac;
      st_->MakePartiaLenses();
      ASSERT_TRUE(BuildObservation(*st_, 0, f, t, scratch, jac));
      const double numeric[2] = {-(residual[0][0] - residual[1][0]) / (2 * h),
                                 -(residual[0][1] - residual[1][1]) / (2 * h)};
      const double analytic[2] = {scratch.lensCols(0, rs), scratch.lensCols(1, rs)};
      Expect(analytic, numeric, "rolling shutter");
      // The residual is taken against the corrected observation.
      double seen[2], by_rs[2], p[2];
      t.ReadoutCorrected(f, 0.3, seen, by_rs);
      Predict(0, f, t, p);
      const double sx = t.obs[f].weight * lens.aspect, sy = t.obs[f].weight;
      EXPECT_NEAR(jac.ob.r[0], (seen[0] - p[0]) * sx, 1e-12);
      EXPECT_NEAR(jac.ob.r[1], (seen[1] - p[1]) * sy, 1e-12);
      const bool alone = (k == 2 && f == 0) || (k == 3 && f == 3);
      EXPECT_EQ(by_rs[0] == 0 && by_rs[1] == 0, alone);
      ++checked;
    }
  }
  EXPECT_GE(checked, 8);
}

// A rolling shutter that is not solved was taken off the observations when the solve was
// built; the error and the partials compare with them as they are.
TEST_F(ObservationPartialsTest, FixedRollingShutterIsNotTakenOffTwice) {
  Crank& c = Setup(kLensCases[2], OBJ_IN_CAM);
  CrankLens& lens = *c.lenses[0];
  lens.solveRolling = 0;
  lens.rollingShutter = 0.3;
  CrankTrk& t = *c.Obj(0).trk[0];
  t.obs[1] = {0.2f, 0.4f, 1.0f};
  t.obs[2] = {0.25f, 0.5f, 1.0f};
  double seen[2], by_rs[2];
  ObservedAt(lens, t, 1, seen, by_rs);
  EXPECT_EQ(seen[0], t.obs[1].x);
  EXPECT_EQ(seen[1], t.obs[1].y);
  EXPECT_EQ(by_rs[0], 0);
  EXPECT_EQ(by_rs[1], 0);
  EXPECT_LT(c.bundleProblem.lenses[0].rolling_shutter_offset, 0);
}

}  // namespace
}  // namespace molt
