// Where the tracking step expects a tracker's feature at a frame, and which frame's pattern it
// matches against. The prediction follows the shot's prediction mode: steady (extrapolate the
// tracker's own path), hand-held sticky (stay where it was), hand-held using the other
// trackers (move with them), or re-track (the existing position); with "Search from solved"
// the solved point's projection comes first. Positions include the offset channel.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "foundation/matrix.h"
#include "scene/document/scene_document.h"
#include "scene/object_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"
#include "tracking/tracker_attrs.h"
#include "tracking/tracker_frames.h"
#include "tracking/trk_axs.h"

namespace molt {
namespace {

constexpr int32_t kPrefStayAlive = 78;
constexpr int32_t kShotSurveyAttr = 106;
constexpr int32_t kModeSteady = 0;
constexpr int32_t kModeUseOthers = 2;
constexpr int32_t kModeRetrack = 3;
constexpr double kRelativeThreshold = -1e-6;  // singular values below 1e-6 of the largest drop
constexpr int kSteadySamples = 8;
constexpr double kSteadyLimit = 2;  // an extrapolation stays within two frame widths

// Least-squares fit of `values` over the rows; false when the decomposition fails.
bool Fit(const Matrix& rows, const std::vector<double>& values, Matrix* x) {
  Matrix b(static_cast<int>(values.size()), 1);
  for (size_t i = 0; i < values.size(); ++i) b(static_cast<int>(i), 0) = values[i];
  return rows.SolveLeastSquaresSV(*x, b, kRelativeThreshold) >= 0;
}

}  // namespace

bool TrkAxs::PredictPos(int32_t tracker, int frame, Point* out) {
  *out = Point{};
  const int32_t object = ObjectOf(tracker);
  const int32_t shot = ShotOf(tracker);
  if (doc_ && doc_->display().search_from_solved &&
      SafeStoreInt(*scene_, 0, TRACKER, tracker, TRACKER_ISSOLVED) == 1 &&
      !HasOffsetActiveKeys(tracker)) {
    const int32_t path = scene_->GetSafeCount(OBJECT, object, OBJ_PATHHIST);
    HexKey key;
    if (path == 0 || doc_->objects().PathKeyAt(object, frame, &key, kPathSolved) != kNoValue) {
      Point p;
      if (ProjectSolvedAt(tracker, frame, &p)) {
        *out = p;
        return true;
      }
    }
  }
  switch (SafeStoreInt(*scene_, 1, SHOT, shot, SHOT_HANDHELD)) {
    case kModeUseOthers:
      if (PredictFromOthers(tracker, frame, out)) return true;
      break;
    case kModeSteady: {
      const int32_t key = FindKey(tracker, frame);
      if (key >= 0) {
        *out = KeyPos(tracker, key, 0);
        return true;
      }
      if (PredictSteady(tracker, frame, out)) return true;
      break;
    }
    case kModeRetrack: {
      Point p;
      if (HistAt(tracker, frame, &p, nullptr, 0) & kHistValid) {
        *out = p;
        return true;
      }
      break;
    }
    default:
      break;  // sticky: where the tracker last was
  }
  const int32_t r = LastValidFrame(tracker, frame);
  if (r < 0) {
    *out = Point{};
    return false;
  }
  HistAt(tracker, r, out, nullptr, 0);
  const bool survey = SafeStoreInt(*scene_, 0, SHOT, shot, kShotSurveyAttr) != 0;
  const int32_t allowed = survey ? 1 : PrefIntOr(kPrefStayAlive, 10);
  return allowed == 0 || std::abs(r - frame) <= allowed;
}

bool TrkAxs::PredictFromOthers(int32_t tracker, int frame, Point* out) {
  const int b = IsBackward(tracker) ? frame + 1 : frame - 1;
  if (b < ShotStart(tracker) || b > ShotEnd(tracker)) return false;
  // The other trackers' records at these frames are being written by the workers of a
  // parallel pass: read the frozen copy when there is one, else read under the write lock.
  const bool frozen = frozen_.Covers(tracker, frame) && frozen_.Covers(tracker, b);
  std::unique_lock<std::recursive_mutex> lock(write_lock_, std::defer_lock);
  if (!frozen) lock.lock();
  auto valid_at = [&](int32_t t, int f, Point* p) {
    const int32_t status =
        frozen ? frozen_.StatusAt(t, f, p) : HistAt(t, f, p, nullptr, 0);
    return (status & kHistValid) != 0;
  };
  Point own;
  if (!valid_at(tracker, b, &own)) return false;
  std::vector<Point> before, after;
  const int32_t object = ObjectOf(tracker);
  const int32_t n = ObjectTrackerCount(object);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t j = ObjectTrackerAt(object, i);
    if (j == tracker || j < 0 || j >= TrackerCount()) continue;
    Point pb, pf;
    if (!valid_at(j, b, &pb) || !valid_at(j, frame, &pf)) continue;
    before.push_back(pb);
    after.push_back(pf);
  }
  if (lock.owns_lock()) lock.unlock();
  const int pairs = static_cast<int>(before.size());
  if (pairs == 0) return false;
  if (pairs >= 3) {
    // An affine motion of the image: u_f = a u_b + b v_b + c, the same for v.
    Matrix rows(pairs, 3);
    std::vector<double> us(pairs), vs(pairs);
    for (int i = 0; i < pairs; ++i) {
      rows(i, 0) = before[i].x;
      rows(i, 1) = before[i].y;
      rows(i, 2) = 1;
      us[i] = after[i].x;
      vs[i] = after[i].y;
    }
    Matrix fu(3, 1), fv(3, 1);
    if (Fit(rows, us, &fu) && Fit(rows, vs, &fv)) {
      out->x = fu(0, 0) * own.x + fu(1, 0) * own.y + fu(2, 0);
      out->y = fv(0, 0) * own.x + fv(1, 0) * own.y + fv(2, 0);
      return true;
    }
  }
  Point mb, ma;
  for (int i = 0; i < pairs; ++i) {
    mb = mb + before[i];
    ma = ma + after[i];
  }
  *out = own + (ma - mb) * (1.0 / pairs);
  return true;
}

bool TrkAxs::PredictSteady(int32_t tracker, int frame, Point* out) const {
  const TrackerFrames frames(*this, tracker);
  const int s = frames.backward() ? 1 : -1;
  const int32_t start = ShotStart(tracker), end = ShotEnd(tracker);
  const int32_t stay = PrefIntOr(kPrefStayAlive, 10);
  int g = frame + s, e = s;
  if (g < start) return false;
  std::vector<double> tau;
  std::vector<Point> pos;
  while (g <= end && static_cast<int>(pos.size()) < kSteadySamples) {
    Point p;
    if (frames.HistAt(g, &p, nullptr, 0) & kHistValid) {
      if (pos.empty() && stay != 0 && stay < std::abs(e)) break;
      tau.push_back(e / 8.0);
      pos.push_back(p);
    }
    g += s;
    e += s;
    if (g < start) break;
  }
  if (pos.empty()) return false;
  if (pos.size() == 1) {
    *out = pos[0];
    return true;
  }
  // A parabola in frame time through up to eight samples; with two samples a row holding the
  // curvature at zero makes it the straight line through them.
  const int rows_n = static_cast<int>(pos.size()) + (pos.size() == 2 ? 1 : 0);
  Matrix rows(rows_n, 3);
  std::vector<double> us, vs;
  for (size_t i = 0; i < pos.size(); ++i) {
    rows(static_cast<int>(i), 0) = tau[i] * tau[i];
    rows(static_cast<int>(i), 1) = tau[i];
    rows(static_cast<int>(i), 2) = 1;
    us.push_back(pos[i].x);
    vs.push_back(pos[i].y);
  }
  if (pos.size() == 2) {
    rows(2, 0) = 1;
    rows(2, 1) = 0;
    rows(2, 2) = 0;
    us.push_back(0);
    vs.push_back(0);
  }
  Matrix fu(3, 1), fv(3, 1);
  if (!Fit(rows, us, &fu) || !Fit(rows, vs, &fv)) {
    *out = pos[0];
    return true;
  }
  out->x = std::clamp(fu(2, 0), -kSteadyLimit, kSteadyLimit);
  out->y = std::clamp(fv(2, 0), -kSteadyLimit, kSteadyLimit);
  return true;
}

int32_t TrkAxs::LastValidFrame(int32_t tracker, int frame) const {
  const bool planar = Type(tracker) == TRK_TYPE_PLANAR;
  if (planar ? HasCornerKeyAt(tracker, frame) : IsKeyed(tracker, frame)) return frame;
  const TrackerFrames frames(*this, tracker);
  const int32_t start = ShotStart(tracker), end = ShotEnd(tracker);
  const int back = frames.backward() ? 1 : -1;  // against the tracking direction
  for (int f = frame; f >= start && f <= end; f += back)
    if (frames.Status(f) & kHistValid) return f;
  if (planar)
    for (int f = frame - back; f >= start && f <= end; f -= back)
      if (frames.Status(f) & kHistValid) return f;
  return -1;
}

int32_t TrkAxs::ReferenceKey(int32_t tracker, int frame, int other) const {
  const int32_t type = Type(tracker);
  if (type != TRK_TYPE_MATCH && type != TRK_TYPE_PLANAR) return LastValidFrame(tracker, frame);
  int32_t before = -1, after = -1;
  const int32_t n = KeyCount(tracker);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t f = KeyAt(tracker, i).frame;
    if (f == frame) {
      before = after = f;
      break;
    }
    if (f < frame) before = f;
    if (f > frame && after < 0) after = f;
  }
  const bool use_before = (IsBackward(tracker) != 0) == (other != 0);
  return use_before ? before : after;
}

void TrkAxs::FreezeRecordsAround(int frame) {
  const int32_t n = TrackerCount();
  frozen_.Reset(frame, n);
  for (int32_t t = 0; t < n; ++t) {
    const TrackerFrames frames(*this, t);
    for (int f = frame - 1; f <= frame + 1; ++f) {
      Point p;
      const int32_t status = frames.HistAt(f, &p, nullptr, 0);
      frozen_.Put(t, f, status, p);
    }
  }
}

void TrkAxs::ThawRecords() { frozen_.Clear(); }

}  // namespace molt
