// Upgrade steps of cameras and moving objects (node kind OBJECT), then the removal of
// hierarchy parents that are cameras.
#include <cstring>
#include <vector>

#include "foundation/angle_unwrap.h"
#include "hierarchy/geoh_attrs.h"
#include "scene/document/scene_document.h"
#include "scene/files/scene_upgrade.h"
#include "scene/files/upgrade_steps.h"
#include "scene/object_attr_numbers.h"
#include "scene/objects/path_keys.h"
#include "solver/axis_convention.h"

namespace molt {
namespace {

constexpr int32_t kObjUidAttr = 58;
constexpr int32_t kColorEntryObject = 35;
constexpr double kDegrees = 180.0 / 3.14159265358979323846;

// A transform-form path list (older files) as position-and-angle keys: each keyed element's
// transform in the scene's external convention, its angles unwrapped against the previous
// keyed element's; an element without key flags repeats the previous converted one.
void ConvertPathList(SceneDocument& doc, int32_t o, int32_t attr) {
  if (doc.GetSafeType(OBJECT, o, attr) != DT_LIS ||
      doc.GetType(OBJECT, o, attr, 0) != DT_OLDXFORMKEY)
    return;
  const AxisConvention axes(&doc, doc.objects().IsCamera(o) ? 1 : 0, -1);
  std::vector<HexKey> keys;
  Vector position{0, 0, 0}, angles{0, 0, 0};
  bool first = true;
  for (int32_t i = 0; i < doc.GetCount(OBJECT, o, attr); ++i) {
    uint8_t old[104];
    doc.Get(DT_OLDXFORMKEY, old, sizeof(old), OBJECT, o, attr, i);
    Transform xform;
    int32_t flags;
    std::memcpy(&xform, old, sizeof(xform));
    std::memcpy(&flags, old + 96, 4);
    if (flags != 0) {
      double a[3];
      axes.ToExternal(xform, &position, a);
      Vector degrees{a[0] * kDegrees, a[1] * kDegrees, a[2] * kDegrees};
      if (!first)
        degrees = UnwrapAnglesZXY(
            degrees, Vector{angles.x * kDegrees, angles.y * kDegrees, angles.z * kDegrees});
      angles = Vector{degrees.x / kDegrees, degrees.y / kDegrees, degrees.z / kDegrees};
      first = false;
    }
    HexKey key;
    key.x = position.x, key.y = position.y, key.z = position.z;
    key.pan = angles.x, key.tilt = angles.y, key.roll = angles.z;
    key.valid = flags;
    keys.push_back(key);
  }
  const HexKey empty;
  doc.NewList(DT_HEXKEY, &empty, sizeof(empty), OBJECT, o, attr);
  for (size_t i = 0; i < keys.size(); ++i)
    doc.Set(DT_HEXKEY, &keys[i], sizeof(HexKey), OBJECT, o, attr, static_cast<int>(i));
}

class ObjectSteps {
 public:
  ObjectSteps(SceneDocument& doc, int32_t i, const UpgradeContext& context)
      : doc_(doc), s_(doc), i_(i), context_(context) {}
  int32_t Run();
  bool made_id_lists() const { return made_id_lists_; }

 private:
  int32_t Count() const { return ItemSlots(s_, OBJECT, i_); }
  bool Upto(int32_t slots) const { return Count() <= slots; }
  void Int(int32_t a, int32_t v) { PutInt(s_, v, OBJECT, i_, a); }
  void Double(int32_t a, double v) { PutDouble(s_, v, OBJECT, i_, a); }
  int32_t PrefInt(int32_t n) const { return SafeStoreInt(doc_.prefs(), 0, n); }
  double PrefDouble(int32_t n) const { return SafeStoreDouble(doc_.prefs(), 0.0, n); }
  // The last field of every transform-form path element becomes 0.
  void ClearOldKeyTypes(int32_t a) {
    if (s_.GetSafeType(OBJECT, i_, a) != DT_LIS || s_.GetType(OBJECT, i_, a, 0) != DT_OLDXFORMKEY)
      return;
    for (int32_t k = 0; k < s_.GetCount(OBJECT, i_, a); ++k) {
      uint8_t old[104];
      s_.Get(DT_OLDXFORMKEY, old, sizeof(old), OBJECT, i_, a, k);
      std::memset(old + 100, 0, 4);
      s_.Set(DT_OLDXFORMKEY, old, sizeof(old), OBJECT, i_, a, k);
    }
  }
  void Early();
  void Hierarchy();
  void Late();

  SceneDocument& doc_;
  SceneStore& s_;
  int32_t i_;
  const UpgradeContext& context_;
  int32_t count_ = 0;
  bool made_id_lists_ = false;
};

void ObjectSteps::Early() {
  if (context_.release < 2008) {
    doc_.objects().ClearFovKeyTypes(i_, OBJ_FOVSEED);
    doc_.objects().ClearFovKeyTypes(i_, OBJ_FOVHIST);
    ++count_;
  }
  if (context_.release < 2011 && SafeStoreInt(s_, 0, OBJECT, i_, OBJ_COLOR) == kColorEntryObject)
    Int(OBJ_COLOR, SafeStoreInt(doc_.prefs(), 0, 0, kColorEntryObject));
  if (Upto(36)) Double(OBJ_WEIGHT, 1.0), ++count_;
  if (Upto(40)) {
    Int(OBJ_CKLFRM, -1);
    NewIntList(s_, 0, OBJECT, i_, OBJ_CKLTYPE);
    const int32_t lines = s_.GetSafeCount(OBJECT, i_, OBJ_CKLINE) / 2;
    for (int32_t k = 0; k < lines; ++k) SetStoreInt(s_, 0, OBJECT, i_, OBJ_CKLTYPE, k);
    Double(OBJ_CKLLENGTH, 10.0);
    ++count_;
  }
  if (Count() < 42 || s_.GetSafeType(OBJECT, i_, OBJ_AXIS_LOCK, 0) != DT_INT)
    NewIntList(s_, 0, OBJECT, i_, OBJ_AXIS_LOCK), ++count_;
  const int32_t before = Count();
  if (before <= 48) {
    doc_.objects().InitSoftLockChannels(i_);
    Int(OBJ_NO_FAR_CONVERT, 0);
    Double(50, 0.0);
    count_ += 3;
  } else if (before == 49) {
    Int(OBJ_NO_FAR_CONVERT, 0);
    Double(50, 0.0);
    count_ += 2;
  } else if (before == 50) {
    Double(50, 0.0);
    ++count_;
  }
  if (s_.GetSafeType(OBJECT, i_, 50) != DT_DBL) Double(50, 0.0);
  if (before <= 51) Int(51, -1), ++count_;
  if (Upto(53)) {
    NewGenKeyChannel(s_, OBJECT, i_, 52, 20, 0, 0, -1, 1);
    doc_.objects().SetSoftWeightKey(i_, 7, 0, 0.0);
    NewKeyedChannel(s_, OBJECT, i_, 53, 20, 0, 0, -1, 1, 20, 0, 0);
    ++count_;
  }
  if (Upto(56)) {
    doc_.objects().InitFilterChannels(i_);
    for (int32_t a : {OBJ_PATHHIST, OBJ_PATHSEED}) ClearOldKeyTypes(a);
    ++count_;
  }
  if (Upto(57)) s_.NewNodeTab(OBJECT, i_, 57), ++count_;
  if (Upto(58)) PutId(s_, NewUniqueId(), OBJECT, i_, kObjUidAttr), ++count_;
  if (Upto(63)) {
    Int(59, PrefInt(209));
    Int(60, PrefInt(210));
    Int(61, PrefInt(211));
    Int(62, -PrefInt(212));
    Int(63, 0);
    ++count_;
  }
}

void ObjectSteps::Hierarchy() {
  struct Group {
    int32_t upto, groups;
  };
  for (const Group g :
       {Group{102, kGeoHJoint}, Group{103, kGeoHMeshWeights}, Group{104, kGeoHKeyFrames},
        Group{106, kGeoHIdLists}, Group{107, kGeoHFlag107}, Group{108, kGeoHFlag108},
        Group{112, kGeoHTracking}, Group{113, kGeoHFlag113}}) {
    if (!Upto(g.upto)) continue;
    InitGeoHAttrs(s_, i_, g.groups);
    if (g.groups == kGeoHIdLists) made_id_lists_ = true;
    ++count_;
  }
  if (s_.GetSafeType(OBJECT, i_, 66) != DT_LIS) NewEnableKeyList(s_, OBJECT, i_, 66);
  if (Upto(114)) Int(114, 0), ++count_;
  if (s_.GetSafeType(OBJECT, i_, OBJ_PATHSEED) == DT_LIS &&
      s_.GetType(OBJECT, i_, OBJ_PATHSEED, 0) == DT_OLDXFORMKEY) {
    ConvertPathList(doc_, i_, OBJ_PATHHIST);
    ConvertPathList(doc_, i_, OBJ_PATHSEED);
    ++count_;
  }
  if (context_.code == 1605) {
    const HexKey empty;
    for (int32_t a : {OBJ_PATHHIST, OBJ_PATHSEED})
      if (s_.GetSafeType(OBJECT, i_, a) == DT_LIS && s_.GetLen(OBJECT, i_, a) == sizeof(HexKey))
        s_.SetListDefault(DT_HEXKEY, &empty, sizeof(empty), OBJECT, i_, a);
  }
}

void ObjectSteps::Late() {
  if (Upto(115)) Int(115, 1), ++count_;
  if (Upto(116)) Int(116, 0), ++count_;
  if (Upto(124)) doc_.objects().ResetClassicLens(i_, ~1), ++count_;
  if (Upto(134)) {
    Int(125, PrefInt(355));
    Int(126, PrefInt(356));
    Int(127, PrefInt(357));
    Int(128, PrefInt(343));
    Int(129, PrefInt(28));
    for (int32_t a = 130; a <= 134; ++a) Int(a, PrefInt(366 + a - 130));
    ++count_;
  }
  if (Upto(135)) Int(135, PrefInt(371)), ++count_;
  if (Upto(136)) Int(136, PrefInt(385)), ++count_;
  if (Upto(137)) InitGeoHAttrs(s_, i_, kGeoHList137), ++count_;
  if (Upto(267)) {
    Int(138, 1);
    NewByteList(s_, 0, OBJECT, i_, 139);
    s_.PutNode(nullptr, OBJECT, i_, 267);
    ++count_;
  }
  if (Upto(270)) {
    NewGenKeyChannel(s_, OBJECT, i_, 268, 0, 0, 0, -1, 1);
    NewGenKeyChannel(s_, OBJECT, i_, 270, 0, 0, 0, -1, 1);
    doc_.objects().SetAnaDistMode(i_, 0);
    ++count_;
  }
  if (doc_.objects().InitLensParams(i_, 0) != 0) ++count_;
}

int32_t ObjectSteps::Run() {
  Early();
  Hierarchy();
  Late();
  return count_;
}

}  // namespace

int32_t UpgradeObjects(SceneDocument& doc, const UpgradeContext& context, bool* made_id_lists) {
  int32_t count = 0;
  for (int32_t i = 0; i < RowCount(doc, OBJECT); ++i) {
    if (doc.GetSafeType(OBJECT, i) != DT_NOD) continue;
    ObjectSteps steps(doc, i, context);
    count += steps.Run();
    if (steps.made_id_lists()) *made_id_lists = true;
  }
  // A camera is never a hierarchy parent.
  for (int32_t i = 0; i < RowCount(doc, OBJECT); ++i) {
    const int32_t parent = GeoHParentIndex(doc, i);
    if (parent < 0 || !doc.objects().IsCamera(parent)) continue;
    SetGeoHParent(doc, i, -1);
    ++count;
  }
  return count;
}

void RebuildHierarchyIdLists(SceneDocument& doc) {
  constexpr int32_t kMeshIds = 105;
  const int32_t objects = RowCount(doc, OBJECT);
  for (int32_t m = 0; m < RowCount(doc, MESH); ++m) {
    const int32_t parent = SafeStoreInt(doc, -1, MESH, m, 1);
    if (parent < 0 || parent >= objects || doc.GetSafeType(OBJECT, parent, kMeshIds) != DT_LIS ||
        doc.GetLen(OBJECT, parent, kMeshIds) != 8)
      continue;
    const UniqueId id = SafeStoreId(doc, 0, MESH, m, 53);
    // Ascending, without duplicates.
    int32_t at = 0;
    const int32_t n = doc.GetCount(OBJECT, parent, kMeshIds);
    while (at < n && GetStoreId(doc, OBJECT, parent, kMeshIds, at) < id) ++at;
    if (at < n && GetStoreId(doc, OBJECT, parent, kMeshIds, at) == id) continue;
    doc.Insert(1, OBJECT, parent, kMeshIds, at);
    SetStoreId(doc, id, OBJECT, parent, kMeshIds, at);
  }
  for (int32_t o = 0; o < objects; ++o) {
    const int32_t parent = GeoHParentIndex(doc, o);
    if (parent >= 0) AddGeoHChildId(doc, parent, o);
  }
}

}  // namespace molt
