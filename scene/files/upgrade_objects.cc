// Upgrade steps of cameras and moving objects (node kind OBJECT), then the removal of
// hierarchy parents that are cameras.
#include "hierarchy/geoh_attrs.h"
#include "scene/document/scene_document.h"
#include "scene/files/scene_upgrade.h"
#include "scene/files/upgrade_steps.h"
#include "scene/object_attr_numbers.h"

namespace molt {
namespace {

// The attribute that Upto(58) fills with a new unique id.
constexpr int32_t kObjUidAttr = 58;
// For releases before 2011, an OBJ_COLOR equal to this value is replaced by preference entry 35.
constexpr int32_t kColorEntryObject = 35;

// Upgrades one object row. Run calls Early, Hierarchy and Late in that order and returns the steps
// counted. Upto does not count here, so each step adds to count_ itself.
class ObjectSteps {
 public:
  ObjectSteps(SceneDocument& doc, int32_t i, const UpgradeContext& context)
      : doc_(doc), s_(doc), i_(i), context_(context) {}
  int32_t Run();
  bool made_id_lists() const { return made_id_lists_; }

 private:
  int32_t Count() const { return ItemSlots(s_, OBJECT, i_); }
  // Re-reads the slot count on each call, so later tests see attributes added by earlier steps.
  bool Upto(int32_t slots) const { return Count() <= slots; }
  void Int(int32_t a, int32_t v) { PutInt(s_, v, OBJECT, i_, a); }
  void Double(int32_t a, double v) { PutDouble(s_, v, OBJECT, i_, a); }
  int32_t PrefInt(int32_t n) const { return SafeStoreInt(doc_.prefs(), 0, n); }
  double PrefDouble(int32_t n) const { return SafeStoreDouble(doc_.prefs(), 0.0, n); }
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
  // The axis-lock list is recreated when the row has fewer than 42 slots or its first element is
  // not an int.
  if (Count() < 42 || s_.GetSafeType(OBJECT, i_, OBJ_AXIS_LOCK, 0) != DT_INT)
    NewIntList(s_, 0, OBJECT, i_, OBJ_AXIS_LOCK), ++count_;
  // The slot count is taken once, so the cascade below and the test at 51 use it. Example: 49
  // slots adds OBJ_NO_FAR_CONVERT and 50, counting 2.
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
  // Makes attribute 50 a double even when the row had more than 50 slots.
  if (s_.GetSafeType(OBJECT, i_, 50) != DT_DBL) Double(50, 0.0);
  if (before <= 51) Int(51, -1), ++count_;
  if (Upto(53)) {
    NewGenKeyChannel(s_, OBJECT, i_, 52, 20, 0, 0, -1, 1);
    doc_.objects().SetSoftWeightKey(i_, 7, 0, 0.0);
    NewKeyedChannel(s_, OBJECT, i_, 53, 20, 0, 0, -1, 1, 20, 0, 0);
    ++count_;
  }
  if (Upto(56)) doc_.objects().InitFilterChannels(i_), ++count_;
  if (Upto(57)) s_.NewNodeTab(OBJECT, i_, 57), ++count_;
  if (Upto(58)) PutId(s_, NewUniqueId(), OBJECT, i_, kObjUidAttr), ++count_;
  if (Upto(63)) {
    Int(59, PrefInt(209));
    Int(60, PrefInt(210));
    Int(61, PrefInt(211));
    // Attribute 62 takes the negated preference 212.
    Int(62, -PrefInt(212));
    Int(63, 0);
    ++count_;
  }
}

void ObjectSteps::Hierarchy() {
  struct Group {
    int32_t upto, groups;
  };
  // The groups are applied in rising slot thresholds. Each one that passes calls InitGeoHAttrs
  // with its group flags and counts one step.
  for (const Group g :
       {Group{102, kGeoHJoint}, Group{103, kGeoHMeshWeights}, Group{104, kGeoHKeyFrames},
        Group{106, kGeoHIdLists}, Group{107, kGeoHFlag107}, Group{108, kGeoHFlag108},
        Group{112, kGeoHTracking}, Group{113, kGeoHFlag113}}) {
    if (!Upto(g.upto)) continue;
    InitGeoHAttrs(s_, i_, g.groups);
    if (g.groups == kGeoHIdLists) made_id_lists_ = true;
    ++count_;
  }
  // The enable-key list at 66 is made whenever it is missing, without a count.
  if (s_.GetSafeType(OBJECT, i_, 66) != DT_LIS) NewEnableKeyList(s_, OBJECT, i_, 66);
  if (Upto(114)) Int(114, 0), ++count_;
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
    // Attributes 130 to 134 take preferences 366 to 370.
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
  // Counted only when InitLensParams returns nonzero.
  if (doc_.objects().InitLensParams(i_, 0) != 0) ++count_;
}

int32_t ObjectSteps::Run() {
  Early();
  Hierarchy();
  Late();
  return count_;
}

}  // namespace

int32_t UpgradeObjects(SceneDocument& doc, const UpgradeContext& context) {
  int32_t count = 0;
  for (int32_t i = 0; i < RowCount(doc, OBJECT); ++i) {
    if (doc.GetSafeType(OBJECT, i) != DT_NOD) continue;
    count += ObjectSteps(doc, i, context).Run();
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

}  // namespace molt
