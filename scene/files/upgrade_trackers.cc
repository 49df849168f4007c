// Upgrade steps of trackers (node kind TRACKER), in the order of the releases that added the
// attributes.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "scene/document/scene_document.h"
#include "scene/files/scene_upgrade.h"
#include "scene/files/upgrade_steps.h"
#include "tracking/tracker_attrs.h"

namespace molt {
namespace {

constexpr int32_t kNoColor = 8487555;   // 0x818283: no colour chosen
constexpr int32_t kLastCountStep = 84;  // the highest "count <= N" of the steps below

// The planar reference frame at frame 0: forward, the last corner key at or before 0, else the
// first after it; backward, the first key at or after 0. -1 without keys.
int32_t PlanarKeyFrame(const SceneStore& s, int32_t t, bool backward) {
  // The list must be a list whose element 0 is a GenKey; otherwise -1.
  if (s.GetSafeType(TRACKER, t, TRACKER_PLNCORNER0) != DT_LIS ||
      s.GetType(TRACKER, t, TRACKER_PLNCORNER0, 0) != DT_GENKEY)
    return -1;
  const int32_t n = s.GetCount(TRACKER, t, TRACKER_PLNCORNER0);
  bool have_before = false;
  int32_t before = -1, after = -1;
  for (int32_t i = 0; i < n; ++i) {
    GenKey key{};
    s.Get(DT_GENKEY, &key, sizeof(key), TRACKER, t, TRACKER_PLNCORNER0, i);
    if (backward) {
      if (key.frame >= 0) return key.frame;
    } else if (key.frame <= 0) {
      have_before = true;
      before = key.frame;
    } else if (after < 0) {
      after = key.frame;
    }
  }
  if (backward) return -1;
  return have_before ? before : after;
}

// Applies every upgrade step to one tracker row. It works like the shot steps, except that Upto
// also fails once current_ is set, and a few conversions test the stored type instead of the
// count.
class TrackerSteps {
 public:
  TrackerSteps(SceneDocument& doc, int32_t t) : doc_(doc), s_(doc), t_(t) {}
  int32_t Run();

 private:
  int32_t Count() const { return ItemSlots(s_, TRACKER, t_); }
  bool Upto(int32_t slots) const { return !current_ && Count() <= slots; }
  void Int(int32_t a, int32_t v) { PutInt(s_, v, TRACKER, t_, a); }
  void Double(int32_t a, double v) { PutDouble(s_, v, TRACKER, t_, a); }
  int32_t ReadInt(int32_t a, int32_t fallback = 0) const {
    return SafeStoreInt(s_, fallback, TRACKER, t_, a);
  }
  double ReadDouble(int32_t a, double fallback = 0) const {
    return SafeStoreDouble(s_, fallback, TRACKER, t_, a);
  }
  void Channel(int32_t a, double x, double y) {
    NewGenKeyChannel(s_, TRACKER, t_, a, x, y, 0, -1, 1);
  }
  void OldForms();
  void Early();
  void Planar();
  void Late();

  SceneDocument& doc_;
  SceneStore& s_;
  int32_t t_;
  int32_t count_ = 0;
  bool current_ = false;  // the table has every slot the count steps add
};

// Values older releases stored in other forms.
void TrackerSteps::OldForms() {
  // An int id from an old file is replaced by a new unique id, not converted.
  if (s_.GetSafeType(TRACKER, t_, TRACKER_RUID) == DT_INT) {
    PutId(s_, NewUniqueId(), TRACKER, t_, TRACKER_RUID);
    ++count_;
  }
  // The old double size becomes a key channel split by the tracker's aspect and the shot aspect.
  // For size 10, aspect 4 and shot aspect 1.5: x = 10·2 = 20, y = 10·1.5/2 = 7.5. A missing,
  // non-positive or NaN aspect counts as 1.
  if (s_.GetSafeType(TRACKER, t_, TRACKER_SIZE) == DT_DBL) {
    const double size = ReadDouble(TRACKER_SIZE);
    double a = ReadDouble(TRACKER_ASPECT, 1.0);
    if (!(a > 0)) a = 1.0;
    const double r = doc_.trackers().ShotAspect(t_);
    Channel(TRACKER_SIZE, size * std::sqrt(a), size * r / std::sqrt(a));
  }
  if (s_.GetSafeType(TRACKER, t_, TRACKER_XSRCH) == DT_DBL)
    Channel(TRACKER_XSRCH, ReadDouble(TRACKER_XSRCH), ReadDouble(TRACKER_YSRCH));
}

void TrackerSteps::Early() {
  if (Upto(31)) {
    Double(TRACKER_WEIGHT, 1.0);
    Int(TRACKER_EXPORTABLE, 1);
    // The default element of the path list is 16 zero bytes.
    const char zero[16] = {};
    s_.NewList(DT_INDIVIDKEY, zero, 16, TRACKER, t_, TRACKER_INDPATH);
    ++count_;
  }
  if (Upto(32)) Int(TRACKER_COLOR, kNoColor), ++count_;
  if (Upto(33)) Int(TRACKER_SHOWN, 1), ++count_;
  if (Upto(34)) Int(TRACKER_POLAR, 0), ++count_;
  if (Upto(35)) Int(TRACKER_GOTFAR, ReadInt(TRACKER_WANTFAR)), ++count_;
  if (Upto(36)) {
    // The weight's sign becomes the ISZWT flag and its magnitude the frame-0 key; a weight of -2
    // gives ISZWT 1 and a key of 2. The weight is read before its slot is emptied.
    const double w = ReadDouble(TRACKER_WEIGHT, 1.0);
    Int(TRACKER_ISZWT, w < 0 ? 1 : 0);
    s_.PutNode(nullptr, TRACKER, t_, TRACKER_WEIGHT);
    NewKeyedChannel(s_, TRACKER, t_, TRACKER_WEIGHT, 1, 0, 0, -1, 1, std::fabs(w), 0, 0);
    ++count_;
  }
  if (Upto(38)) {
    NewKeyedChannel(s_, TRACKER, t_, TRACKER_OFFSET, 0, 0, 0, -1, 1, 0, 0, 0);
    Int(TRACKER_HASOFF, 0);
    ++count_;
  }
  if (Upto(39)) Int(TRACKER_ALTCOLOR, kNoColor), ++count_;
  if (Upto(40)) s_.NewNodeTab(TRACKER, t_, TRACKER_UATTR), ++count_;
}

void TrackerSteps::Planar() {
  if (Upto(57)) doc_.trackers().InitPlanarAttrs(t_), ++count_;
  // The planar tuning values that came later are not counted: they change nothing visible.
  if (Upto(58))
    PutId(s_, SafeStoreId(s_, 0, TRACKER, t_, TRACKER_RUID), TRACKER, t_, TRACKER_OWNID);
  if (Upto(61)) {
    Double(59, 0.04363323129985824);
    Double(60, 0.015);
    Double(61, 0.015);
  }
  if (Upto(63)) Int(62, 4), Int(63, 4);
  if (Upto(65)) Int(64, 0), Int(65, 0);
  if (Upto(71)) {
    // The reference frame comes from the corner keys, searched backward when TRACKER_BWD is set.
    Int(TRACKER_PLNREF, PlanarKeyFrame(s_, t_, ReadInt(TRACKER_BWD) != 0));
    Int(67, 1);
    Int(68, 0);
    Double(69, 0.12);
    Double(70, 0.5);
    Double(71, 0.02);
  }
  if (Upto(72)) Double(72, 0.0);
}

void TrackerSteps::Late() {
  // Float-vector planar tracks become double-vector lists. Only PLNTRK0 is tested first, then each
  // of the four lists is checked on its own. Values are buffered before NewStoreList replaces the
  // list, and the conversion counts once.
  if (s_.GetSafeType(TRACKER, t_, TRACKER_PLNTRK0) == DT_LIS &&
      s_.GetType(TRACKER, t_, TRACKER_PLNTRK0, 0) == DT_FVECTOR) {
    for (int32_t a = TRACKER_PLNTRK0; a < TRACKER_PLNTRK0 + 4; ++a) {
      if (s_.GetSafeType(TRACKER, t_, a) != DT_LIS || s_.GetType(TRACKER, t_, a, 0) != DT_FVECTOR)
        continue;
      const int32_t n = s_.GetCount(TRACKER, t_, a);
      std::vector<Vector> values(n);
      for (int32_t i = 0; i < n; ++i) {
        float f[3] = {};
        s_.Get(DT_FVECTOR, f, sizeof(f), TRACKER, t_, a, i);
        values[i] = Vector{f[0], f[1], f[2]};
      }
      NewStoreList(s_, DT_VECTOR, Vector{0, 0, 0}, TRACKER, t_, a);
      for (int32_t i = 0; i < n; ++i) SetStoreVector(s_, values[i], TRACKER, t_, a, i);
    }
    ++count_;
  }
  if (Upto(73)) {
    Int(TRACKER_CLIFF, 0);
    // Channel 4 is reset to 0 on trackers that are not planar.
    if (ReadInt(TRACKER_CHANNEL) == 4 && ReadInt(TRACKER_TYPE) != TRK_TYPE_PLANAR)
      Int(TRACKER_CHANNEL, 0);
    ++count_;
  }
  if (Upto(75)) {
    const SceneStore& p = doc_.prefs();
    Channel(TRACKER_AUX0, SafeStoreDouble(p, 0.0, 257), 0);
    Channel(TRACKER_AUX1, 0, SafeStoreDouble(p, 0.0, 258));
    ++count_;
  }
  // Runs whenever HASOFF is not already a list, even on current tables. A set flag becomes an
  // active key at frame 0, or at the last history frame when tracking backward with history; 120
  // history entries give frame 119.
  if (s_.GetSafeType(TRACKER, t_, TRACKER_HASOFF) != DT_LIS) {
    const int32_t had = ReadInt(TRACKER_HASOFF);
    s_.PutNode(nullptr, TRACKER, t_, TRACKER_HASOFF);
    NewEnableKeyList(s_, TRACKER, t_, TRACKER_HASOFF);
    if (had) {
      const int32_t hist = s_.GetSafeType(TRACKER, t_, TRACKER_HIST) == DT_LIS
                               ? s_.GetCount(TRACKER, t_, TRACKER_HIST)
                               : 0;
      const bool backward = ReadInt(TRACKER_BWD) != 0 && hist > 0;
      doc_.trackers().SetOffsetActiveKey(t_, backward ? hist - 1 : 0, 1);
    }
  }
  if (Upto(78)) {
    for (int32_t a = TRACKER_ILLUMR; a <= TRACKER_ILLUMB; ++a) Channel(a, 1, 0);
    ++count_;
  }
  if (Upto(79)) NewEnableKeyList(s_, TRACKER, t_, TRACKER_HANDANIM), ++count_;
  if (Upto(84)) {
    const SceneStore& p = doc_.prefs();
    StringBuf model;
    // The model name is empty unless preference 417 holds text; attributes 81 to 84 copy
    // preferences 418 to 421.
    if (p.GetSafeType(417) == DT_STR) GetStoreText(p, &model, 417);
    PutText(s_, model.Text(), TRACKER, t_, TRACKER_NNMODEL);
    for (int32_t a = 81; a <= 84; ++a) Double(a, SafeStoreDouble(p, 0.0, 418 + a - 81));
    ++count_;
  }
}

// OldForms runs before current_ is set, so its conversions apply to tables of every layout.
int32_t TrackerSteps::Run() {
  OldForms();
  // A tracker of the current layout skips the steps that only test the slot count.
  current_ = Count() > kLastCountStep;
  Early();
  Planar();
  Late();
  return count_;
}

}  // namespace

int32_t UpgradeTrackers(SceneDocument& doc, const UpgradeContext& context) {
  int32_t count = 0;
  for (int32_t t = 0; t < RowCount(doc, TRACKER); ++t)
    if (doc.GetSafeType(TRACKER, t) == DT_NOD) count += TrackerSteps(doc, t).Run();
  return count;
}

}  // namespace molt
