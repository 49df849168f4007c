// Upgrade steps of meshes, lights, extra points, roto splines, flexes, curves, phases and
// notes, and the order in which the load runs every kind.
#include "hierarchy/geoh_attrs.h"
#include "scene/document/scene_document.h"
#include "scene/files/scene_upgrade.h"
#include "scene/files/upgrade_prep.h"
#include "scene/files/upgrade_steps.h"
#include "scene/item_attr_numbers.h"

namespace molt {
namespace {

// The colour written into new splines and flexes.
constexpr int32_t kNoColor = 8487555;
// Item kind numbers of flex and curve rows, passed to ForEachRow like the named kinds.
constexpr int32_t kFlex = 11, kCurve = 12;

// Steps of one item kind, written as "count <= slots" tests on one row.
class Row {
 public:
  // Wraps one row of one item kind for the upgrade steps.
  Row(SceneStore& s, int kind, int32_t row) : s_(s), kind_(kind), row_(row) {}
  // Passes only when the row has at most the given number of slots, so a row that already has more
  // skips the step. Each pass counts as one applied step.
  bool Upto(int32_t slots) {
    if (ItemSlots(s_, kind_, row_) > slots) return false;
    ++count_;
    return true;
  }
  void Int(int32_t a, int32_t v) { PutInt(s_, v, kind_, row_, a); }
  void Double(int32_t a, double v) { PutDouble(s_, v, kind_, row_, a); }
  void Text(int32_t a, const char* v) { PutText(s_, v, kind_, row_, a); }
  void Id(int32_t a) { PutId(s_, NewUniqueId(), kind_, row_, a); }
  void Table(int32_t a) { s_.NewNodeTab(kind_, row_, a); }
  void Ints(int32_t a, int32_t def) { NewIntList(s_, def, kind_, row_, a); }
  void Channel(int32_t a, double v) { NewGenKeyChannel(s_, kind_, row_, a, v, 0, 0, -1, 1); }
  // Counts a step whose test is not a slot count.
  void Counted() { ++count_; }
  SceneStore& store() { return s_; }
  int32_t row() const { return row_; }
  int32_t count() const { return count_; }

 private:
  SceneStore& s_;
  int kind_;
  int32_t row_;
  int32_t count_ = 0;
};

template <typename F>
int32_t ForEachRow(SceneStore& s, int kind, F steps) {
  int32_t count = 0;
  for (int32_t i = 0; i < RowCount(s, kind); ++i) {
    if (s.GetSafeType(kind, i) != DT_NOD) continue;
    Row row(s, kind, i);
    steps(row);
    count += row.count();
  }
  return count;
}

void MeshSteps(Row& r, const SceneStore& prefs) {
  SceneStore& s = r.store();
  const int32_t m = r.row();
  // The first step fills attributes 13 to 23 at once: two lists, two points, four int lists and
  // three ints.
  if (r.Upto(23)) {
    NewStoreList(s, DT_VECTOR, Vector{0, 0, 1}, MESH, m, 13);
    NewStoreList(s, DT_POINT, Point{0, 0}, MESH, m, 14);
    SetStorePoint(s, Point{0, 0}, MESH, m, 15);
    SetStorePoint(s, Point{0, 0}, MESH, m, 16);
    r.Ints(17, -1);
    r.Ints(19, -1);
    r.Ints(18, 0);
    r.Ints(20, 0);
    r.Int(21, -1);
    r.Int(22, -1);
    r.Int(23, 0);
  }
  if (r.Upto(25)) r.Text(24, ""), r.Text(25, "");
  if (r.Upto(26)) r.Double(26, 1.0);
  if (r.Upto(44)) {
    const int32_t none[3] = {-1, -1, -1};
    s.NewList(DT_VTXTRKLINK, none, sizeof(none), MESH, m, 44);
  }
  if (r.Upto(45)) {
    const int32_t zero[16] = {};
    s.NewList(DT_STROKEHDR, zero, sizeof(zero), MESH, m, 45);
    NewStoreList(s, DT_POINT, Point{0, 0}, MESH, m, 46);
  }
  // Attribute 31 is filled whenever it is null, whatever the slot count, and is not counted.
  if (s.GetSafeType(MESH, m, 31) == DT_NUL) r.Int(31, 0);
  if (r.Upto(47)) r.Double(47, 0.0);
  if (r.Upto(49)) r.Int(MESH_TYPENO, -1), PutVector(s, Vector{5, 5, 5}, MESH, m, MESH_SEGMENTS);
  if (r.Upto(50)) r.Int(MESH_ISFAR, 0);
  if (r.Upto(51)) {
    int32_t all[8];
    for (int32_t& v : all) v = -1;
    s.NewList(DT_TRIPLELINK, all, sizeof(all), MESH, m, 51);
  }
  if (r.Upto(52)) r.Table(52);
  if (r.Upto(53)) r.Id(kMeshUidAttr);
  if (r.Upto(55)) r.Int(55, 0), r.Ints(54, -16777216);
  if (r.Upto(60)) {
    PutId(s, 0, MESH, m, 56);
    r.Int(57, -1);
    r.Int(58, 3);
    NewStoreList(s, DT_VECTOR, Vector{0, 0, 0}, MESH, m, 59);
    NewStoreList(s, DT_POINT, Point{0, 0}, MESH, m, 60);
  }
  if (r.Upto(63)) r.Int(61, 0), r.Text(62, ""), r.Int(63, 0);
  if (r.Upto(66)) r.Ints(64, -1), r.Ints(65, -1), r.Ints(66, -1);
  if (r.Upto(67)) r.Int(67, 0);
  if (r.Upto(68)) r.Int(68, 1);
  if (r.Upto(72)) r.Channel(69, 1), r.Channel(70, 1), r.Channel(71, 1), PutId(s, 0, MESH, m, 72);
  // The default comes from preference entry 22, or 0.0 when it is absent.
  if (r.Upto(73)) r.Double(73, SafeStoreDouble(prefs, 0.0, 22));
  if (r.Upto(74)) r.Text(74, "");
  if (r.Upto(75)) r.Int(75, 1);
  if (r.Upto(76)) {
    r.store().PutNode(nullptr, MESH, m, 76);
    s.Set(DT_TEXTURE, nullptr, 0, MESH, m, 76);
  }
}

void LightSteps(Row& r) {
  if (r.Upto(6)) r.Int(LITE_TIMODE, 0);
  if (r.Upto(7)) r.Table(7);
  if (r.Upto(8)) r.Id(8);
  if (r.Upto(9)) r.Int(9, 0xffffff);
  if (r.Upto(11)) r.Int(10, 1), r.Int(11, 1);
  if (r.Upto(15))
    r.Channel(12, 1), r.Channel(13, 1), r.Channel(14, 1), PutId(r.store(), 0, LITE, r.row(), 15);
  if (r.Upto(16)) r.Int(16, 1);
}

void SplineSteps(Row& r) {
  SceneStore& s = r.store();
  const int32_t i = r.row();
  // A spline with at most 4 slots passes both this test and the next, so SPLINE_SHOW is set twice
  // and counted twice.
  if (r.Upto(4)) r.Int(SPLINE_SHOW, 1);
  if (r.Upto(5)) {
    StringBuf name;
    // The name is one-based: row 2 gets "Spline3".
    name.Format("Spline%d", i + 1);
    r.Text(SPLINE_NAME, name.Text());
    r.Int(SPLINE_SHOW, 1);
    NewEnableKeyList(s, SPLINE, i, SPLINE_ENA);
    const int32_t on_from_start = static_cast<int32_t>(0x80000000u);
    // Overwrites the first entry of the new enable-key list.
    s.Set(DT_ENABLEKEY, &on_from_start, 4, SPLINE, i, SPLINE_ENA, 0);
  }
  if (r.Upto(6)) r.Table(SPLINE_UATTR);
  if (r.Upto(7)) r.Id(SPLINE_UID);
  if (r.Upto(9)) r.Int(SPLINE_LOCK, 0), r.Int(SPLINE_COLOR, kNoColor);
  if (r.Upto(10)) {
    r.Ints(SPLINE_VTXSEL, 0);
    // The vertex selection gets one zero per corner, and none when the corner attribute is not a
    // list.
    const int32_t n = s.GetSafeType(SPLINE, i, SPLINE_CORNER) == DT_LIS
                          ? s.GetCount(SPLINE, i, SPLINE_CORNER)
                          : 0;
    for (int32_t k = 0; k < n; ++k) SetStoreInt(s, 0, SPLINE, i, SPLINE_VTXSEL, k);
  }
  if (r.Upto(12)) r.Int(SPLINE_INVERT, 0), r.Int(SPLINE_IGNORE, 0);
}

void PhaseSteps(Row& r) {
  SceneStore& s = r.store();
  const int32_t i = r.row();
  // Phase steps test whether the last attribute of a range is a node table instead of counting
  // slots.
  auto not_table = [&](int32_t a) { return s.GetSafeType(PHASE, i, a) != DT_NOD; };
  auto tables = [&](int32_t from, int32_t to) {
    for (int32_t a = from; a <= to; ++a) s.NewNodeTab(PHASE, i, a);
  };
  if (not_table(12)) tables(12, 12), r.Counted();
  // A missing table at 77 makes tables for all of 71 to 77, and a missing 255 makes all 128 tables
  // from 128 to 255. Each range counts once.
  if (not_table(77)) tables(71, 77), r.Counted();
  if (not_table(107)) tables(107, 107), r.Counted();
  if (not_table(255)) tables(128, 255), r.Counted();
  if (not_table(78)) tables(78, 78), r.Counted();
}

}  // namespace

int32_t UpgradeMeshes(SceneDocument& doc, const UpgradeContext& context) {
  // The document's preferences supply the default that MeshSteps writes to attribute 73.
  const SceneStore& prefs = doc.prefs();
  return ForEachRow(doc, MESH, [&](Row& r) { MeshSteps(r, prefs); });
}

int32_t UpgradeSmallItems(SceneDocument& doc, const UpgradeContext& context) {
  // Runs lights, extras, splines, prepsets, flexes, curves, phases and notes in that order.
  // Prepsets take the file code from the context.
  int32_t count = ForEachRow(doc, LITE, LightSteps);
  count += ForEachRow(doc, EXTRA, [](Row& r) {
    if (r.Upto(2)) r.Id(kExtraUidAttr);
  });
  count += ForEachRow(doc, SPLINE, SplineSteps);
  count += UpgradePrepsets(doc, context.code);
  count += ForEachRow(doc, kFlex, [](Row& r) {
    if (r.Upto(13)) r.Double(13, 0.0);
    if (r.Upto(15)) r.Int(14, 1), r.Int(15, 1);
    if (r.Upto(16)) r.Id(16);
    if (r.Upto(19)) r.Int(17, kNoColor), r.Int(18, 1), r.Int(19, 0);
  });
  count += ForEachRow(doc, kCurve, [](Row& r) {
    if (r.Upto(5)) r.Double(5, 3.0), r.Int(6, 5), r.Double(7, 1.0), r.Double(8, 0.25);
    if (r.Upto(16)) r.Id(16);
  });
  count += ForEachRow(doc, PHASE, PhaseSteps);
  count += ForEachRow(doc, NOTE, [](Row& r) {
    if (r.Upto(53)) r.Int(53, 0);
  });
  return count;
}

int32_t UpgradeSceneItems(SceneDocument& doc, const UpgradeContext& context) {
  // Shots, objects, trackers and meshes come before the smaller kinds, and the result is the total
  // number of steps applied.
  int32_t count = UpgradeShots(doc, context);
  count += UpgradeObjects(doc, context);
  count += UpgradeTrackers(doc, context);
  count += UpgradeMeshes(doc, context);
  count += UpgradeSmallItems(doc, context);
  return count;
}

}  // namespace molt
