#include "solver/bundle/bundle_error.h"

#include <cmath>
#include <vector>

#include "solver/bundle/bundle_state.h"
#include "solver/bundle/parallel_fn.h"
#include "solver/constraints/constraint_rows.h"
#include "solver/crank/crank.h"
#include "solver/partials/observation_partials.h"
#include "solver/partials/soft_locks.h"

namespace molt {
namespace {

// Frames of one object per hand-out.
constexpr int32_t kFramesPerChunk = 16;

struct Sums {
  double error = 0;
  double weight = 0;
};

class FnFrames : public ParallelTask {
 public:
  FnFrames(BundleState& st, int32_t o, double e, double k, std::vector<std::vector<Sums>>& tables,
           std::vector<uint8_t>& used)
      : st_(st), o_(o), e_(e), k_(k), tables_(tables), used_(used) {}
  void Run(int32_t start, int32_t count, int32_t thread) override {
    std::vector<Sums>& table = tables_[thread];
    const CrankObj& obj = st_.crank.Obj(o_);
    if (!used_[thread]) {
      used_[thread] = 1;
      table.assign(obj.trk.size(), Sums());
    }
    for (int32_t f = start; f < start + count; ++f) {
      if (!obj.camValid[f]) continue;
      for (size_t i = 0; i < obj.trk.size(); ++i) {
        const CrankTrk& t = *obj.trk[i];
        if (!t.solved || t.dropped || !t.WeightedAt(f)) continue;
        const double C = t.obs[f].weight * e_;
        if (C == 0) continue;
        double p[2];
        if (!PredictObservation(st_, o_, f, t, p)) continue;
        double seen[2], by_rs[2];
        ObservedAt(*obj.lens, t, f, seen, by_rs);
        const double dx = (seen[0] - p[0]) * C, dy = (seen[1] - p[1]) * C;
        table[i].error += dy * dy * k_ + dx * dx;
        table[i].weight += C * C;
      }
    }
  }

 private:
  BundleState& st_;
  int32_t o_;
  double e_, k_;
  std::vector<std::vector<Sums>>& tables_;
  std::vector<uint8_t>& used_;
};

}  // namespace

double MeasureBundleError(BundleState& st, bool weighted) {
  Crank& crank = st.crank;
  st.MakePartiaLenses();
  const int32_t slots = st.Slots();
  std::vector<std::vector<Sums>> tables(slots);
  std::vector<uint8_t> used(slots);
  double S = 0, W = 0;
  st.weightSums.resize(crank.objectCount);
  for (int32_t o = 0; o < crank.objectCount; ++o) {
    CrankObj& obj = crank.Obj(o);
    const LayoutObject& lo = crank.bundleProblem.objects[o];
    st.weightSums[o].assign(obj.trk.size(), 0.0);
    if (!lo.active) continue;
    const CrankLens& lens = *obj.lens;
    // The weighted form judges the steps of the iteration, so it weighs every row as the
    // normal equations do: an observation's x row by its weight times the aspect, its y row by
    // its weight, beside the constraint, lock and distance rows. (An object's error weight here
    // would make the constraint rows count far more in the judge than in the step: near the
    // optimum every full step would be judged worse.)
    const double e = weighted ? lens.aspect : 1.0;
    const double k = 1 / (lens.aspect * lens.aspect);
    std::fill(used.begin(), used.end(), 0);
    FnFrames task(st, o, e, k, tables, used);
    ParallelFor(task, 0, obj.nframe, kFramesPerChunk);
    double So = 0, Wo = 0;
    for (size_t i = 0; i < obj.trk.size(); ++i) {
      double es = 0, ws = 0;
      for (int32_t t = 0; t < slots; ++t) {
        if (!used[t]) continue;
        es += tables[t][i].error;
        ws += tables[t][i].weight;
      }
      So += es;
      Wo += ws;
      st.weightSums[o][i] = ws;
      obj.trk[i]->error = ws == 0 ? 0.0 : std::sqrt(es / ws);
    }
    obj.rmsError = Wo == 0 ? 0.0 : std::sqrt(So / Wo) * 0.5 * lens.imageWidth;
    if (weighted) ConstraintTerms(st, o, &So, &Wo);
    S += So;
    W += Wo;
  }
  if (weighted) {
    SoftLockTerms(st, &S, &W);
    DistanceTerms(st, &S, &W);
  }
  st.DropPartiaLenses();
  return W == 0 ? S : std::sqrt(S / W);
}

}  // namespace molt
