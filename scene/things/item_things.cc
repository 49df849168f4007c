// The handles of trackers and their seeds, extra points, meshes, lights, checklines and roto
// splines. Camera and object handles are in obj_thing.cc.
#include "scene/things/item_things.h"

#include <atomic>

#include "imaging/shot_queries.h"
#include "scene/document/scene_document.h"
#include "scene/item_attr_numbers.h"
#include "scene/object_attr_numbers.h"
#include "scene/scene_attr_numbers.h"
#include "scene/store_text.h"
#include "scene/store_values.h"

namespace molt {
namespace {

// Hooks installed by other parts of the program, read and written atomically. A null hook makes
// its operation change nothing, or makes MakeCurveThing return nullptr.
std::atomic<DeleteTrackersFn> delete_trackers_hook{nullptr};
std::atomic<LightPositionFn> light_position_hook{nullptr};
std::atomic<CurveThingFactory> curve_thing_factory{nullptr};

constexpr int32_t kAxisLocksAll = 7;
constexpr int32_t kColorSplineCurrent = 50;  // "Spline, current object"
constexpr int32_t kColorSplineGarbage = 380; // "Spline, garbage"

// Builds a pure translation: the identity rotation with p in the translation column t.
Transform Translation(const Vector& p) {
  Transform x = Transform::Identity();
  x.t[0] = p.x;
  x.t[1] = p.y;
  x.t[2] = p.z;
  return x;
}

// Layout of one TRACKER_INDPATH list element as copied in TrackerThing::GetLocalXform: a flags
// word, then the position. Only x, y and z are used.
struct IndPathElem {
  int32_t flags;
  float x, y, z;
};

}  // namespace

void SetDeleteTrackersHook(DeleteTrackersFn hook) { delete_trackers_hook.store(hook); }
// The trackers go to the hook in one call. With no hook installed, nothing is deleted.
void DeleteTrackersThroughHook(SceneDocument& doc, const int32_t* trackers, int32_t count) {
  if (DeleteTrackersFn hook = delete_trackers_hook.load()) hook(doc, trackers, count);
}
void SetLightPositionHook(LightPositionFn hook) { light_position_hook.store(hook); }
void SetCurveThingFactory(CurveThingFactory factory) { curve_thing_factory.store(factory); }

// Returns nullptr when no factory is installed, so callers must check the result.
Thing* MakeCurveThing(SceneDocument* doc, int32_t kind, int32_t code) {
  CurveThingFactory factory = curve_thing_factory.load();
  return factory ? factory(doc, kind, code) : nullptr;
}

// ---- Trackers

bool TrackerThing::SeedPlaced() const {
  // The low four lock bits must equal exactly 7, meaning bits 0 to 2 set and bit 3 clear. For
  // example, 7 counts as all locked, while 15 and 3 do not.
  return SafeStoreInt(*doc_, 0, TRACKER, code_, TRACKER_ISSEED) ||
         (SafeStoreInt(*doc_, 0, TRACKER, code_, TRACKER_AXLOCK) & 15) == kAxisLocksAll;
}

void TrackerThing::GetName(StringBuf* out) const {
  GetStoreText(*doc_, out, TRACKER, code_, TRACKER_NAME);
}
void TrackerThing::SetName(const char* name) {
  SetStoreText(*doc_, name, TRACKER, code_, TRACKER_NAME);
}
void TrackerThing::Delete() {
  // Deletes this one tracker as a list of one. With no hook installed, the tracker stays.
  if (DeleteTrackersFn hook = delete_trackers_hook.load()) hook(*doc_, &code_, 1);
}
int32_t TrackerThing::GetColor() const { return doc_->trackers().DisplayColor(code_); }
void TrackerThing::SetColor(int32_t color) {
  // The document's alternate tracker colour flag chooses which colour attribute is written.
  // GetColor instead reads the display colour from the tracker table.
  const bool alternate = doc_->TestTaffyFlag(kTaffyAltTrackerColor);
  SetStoreInt(*doc_, color, TRACKER, code_, alternate ? TRACKER_ALTCOLOR : TRACKER_COLOR);
}
// A missing TRACKER_SHOWN defaults to 1, so a tracker is hidden only when 0 is stored. Exportable
// also defaults to 1.
bool TrackerThing::IsHidden() const { return SafeStoreInt(*doc_, 1, TRACKER, code_, TRACKER_SHOWN) == 0; }
void TrackerThing::SetHidden(int hidden) {
  SetStoreInt(*doc_, hidden ? 0 : 1, TRACKER, code_, TRACKER_SHOWN);
}
bool TrackerThing::IsExportable() const {
  return SafeStoreInt(*doc_, 1, TRACKER, code_, TRACKER_EXPORTABLE) != 0;
}
void TrackerThing::SetExportable(int exportable) {
  SetStoreInt(*doc_, exportable, TRACKER, code_, TRACKER_EXPORTABLE);
}

Transform TrackerThing::GetLocalXform(int frame) const {
  // Solved value 2 means a per-frame path in TRACKER_INDPATH. Any other non-zero value uses the
  // single solved position. A value of 0 uses the seed when SeedPlaced, otherwise the origin.
  const int32_t solved = SafeStoreInt(*doc_, 0, TRACKER, code_, TRACKER_ISSOLVED);
  if (solved == 2) {
    // Only a list-typed attribute is read for elements. Any other type counts as an empty path,
    // which gives the origin.
    const int32_t n = doc_->GetSafeType(TRACKER, code_, TRACKER_INDPATH) == DT_LIS
                          ? doc_->GetCount(TRACKER, code_, TRACKER_INDPATH)
                          : 0;
    if (n == 0) return Translation({});
    // Frames outside the path are clamped to its ends. With n = 5, frame -3 reads element 0 and
    // frame 9 reads element 4.
    const int32_t f = frame < 0 ? 0 : frame >= n ? n - 1 : frame;
    IndPathElem e{};
    doc_->Get(doc_->GetType(TRACKER, code_, TRACKER_INDPATH, f), &e, sizeof(e), TRACKER, code_,
              TRACKER_INDPATH, f);
    return Translation({e.x, e.y, e.z});
  }
  if (solved != 0) return Translation(GetStoreVector(*doc_, TRACKER, code_, TRACKER_SOLVE));
  if (SeedPlaced()) return Translation(GetStoreVector(*doc_, TRACKER, code_, TRACKER_SEED));
  return Translation({});
}

void TrackerThing::SetLocalXform(int frame, const Transform& local) {
  // Only a tracker placed by its seed can be moved, and the move rewrites the seed. Solved or free
  // trackers ignore it, whatever the frame.
  if (SeedPlaced())
    SetStoreVector(*doc_, local.Translation(), TRACKER, code_, TRACKER_SEED);
}

Transform TrackerThing::GetParentXform(int frame) const {
  const int32_t o = SafeStoreInt(*doc_, 0, TRACKER, code_, TRACKER_OBJ);
  const ObjAxs& objects = doc_->objects();
  // For a far tracker only the object's path position at the frame is used, so rotation is
  // dropped. Otherwise a camera owner gives the identity, and any other owner gives the full best
  // transform of the object.
  if (SafeStoreInt(*doc_, 0, TRACKER, code_, TRACKER_GOTFAR)) {
    HexKey key;
    objects.PathKeyAt(o, frame, &key, kPathBest);
    return Translation({key.x, key.y, key.z});
  }
  if (objects.IsCamera(o)) return Transform::Identity();
  Transform x;
  objects.BestXformAt(o, frame, &x);
  return x;
}

int32_t TrackerThing::Flags() const { return SeedPlaced() ? 914 : 912; }

void SeedThing::GetName(StringBuf* out) const {
  TrackerThing::GetName(out);
  // Appends to the tracker's name, so a tracker named T12 gives "T12 Seed".
  out->AppendText(" Seed");
}

Transform SeedThing::GetLocalXform(int frame) const {
  // Unlike TrackerThing, this ignores the solved state and SeedPlaced and always shows the seed.
  return Translation(doc_->trackers().SeedPos(code_));
}

void SeedThing::SetLocalXform(int frame, const Transform& local) {
  // Writes the seed unconditionally, unlike TrackerThing::SetLocalXform.
  SetStoreVector(*doc_, local.Translation(), TRACKER, code_, TRACKER_SEED);
}

Transform SeedThing::GetParentXform(int frame) const {
  const int32_t o = SafeStoreInt(*doc_, 0, TRACKER, code_, TRACKER_OBJ);
  const ObjAxs& objects = doc_->objects();
  Transform x;
  // The far test here reads TRACKER_WANTFAR, where the tracker handle reads TRACKER_GOTFAR. A far
  // seed keeps only the object's translation at the frame.
  if (SafeStoreInt(*doc_, 0, TRACKER, code_, TRACKER_WANTFAR)) {
    objects.BestXformAt(o, frame, &x);
    return Translation(x.Translation());
  }
  if (objects.IsCamera(o)) return Transform::Identity();
  objects.BestXformAt(o, frame, &x);
  return x;
}

// ---- Extra points

void ExtraThing::GetName(StringBuf* out) const { GetStoreText(*doc_, out, EXTRA, code_, EXTRA_NAME); }
void ExtraThing::SetName(const char* name) { SetStoreText(*doc_, name, EXTRA, code_, EXTRA_NAME); }
void ExtraThing::Delete() { doc_->shots().DeleteExtraPoint(code_); }
Transform ExtraThing::GetLocalXform(int frame) const {
  return Translation(GetStoreVector(*doc_, EXTRA, code_, EXTRA_POS));
}
void ExtraThing::SetLocalXform(int frame, const Transform& local) {
  SetStoreVector(*doc_, local.Translation(), EXTRA, code_, EXTRA_POS);
}

// ---- Meshes

void MeshThing::GetName(StringBuf* out) const { GetStoreText(*doc_, out, MESH, code_, MESH_NAME); }
void MeshThing::SetName(const char* name) { SetStoreText(*doc_, name, MESH, code_, MESH_NAME); }
void MeshThing::Delete() { doc_->meshes().DeleteMesh(code_); }
int32_t MeshThing::GetColor() const { return SafeStoreInt(*doc_, 0, MESH, code_, MESH_COLOR); }
void MeshThing::SetColor(int32_t color) { SetStoreInt(*doc_, color, MESH, code_, MESH_COLOR); }
bool MeshThing::IsHidden() const { return SafeStoreInt(*doc_, 1, MESH, code_, MESH_SHOW) == 0; }
void MeshThing::SetHidden(int hidden) { SetStoreInt(*doc_, hidden ? 0 : 1, MESH, code_, MESH_SHOW); }
bool MeshThing::IsExportable() const {
  return SafeStoreInt(*doc_, 1, MESH, code_, kMeshExportableAttr) != 0;
}
void MeshThing::SetExportable(int exportable) {
  SetStoreInt(*doc_, exportable, MESH, code_, kMeshExportableAttr);
}
Transform MeshThing::GetLocalXform(int frame) const {
  return GetStoreTransform(*doc_, MESH, code_, MESH_TRANSFORM);
}
void MeshThing::SetLocalXform(int frame, const Transform& local) {
  // Goes through the mesh table rather than writing MESH_TRANSFORM directly, and SetScale does the
  // same.
  doc_->meshes().SetXform(code_, local);
}
Vector MeshThing::GetScale() const { return GetStoreVector(*doc_, MESH, code_, MESH_SCALE); }
void MeshThing::SetScale(const Vector& scale) { doc_->meshes().SetScale(code_, scale); }

Transform MeshThing::GetParentXform(int frame) const {
  // A default of -1 or a parent outside the object count gives the identity, so the mesh is placed
  // without a parent. A far mesh keeps only its parent's translation.
  const int32_t parent = SafeStoreInt(*doc_, -1, MESH, code_, MESH_PARENT);
  if (parent < 0 || parent >= doc_->objects().Count()) return Transform::Identity();
  Transform x;
  doc_->objects().BestXformAt(parent, frame, &x);
  if (SafeStoreInt(*doc_, 0, MESH, code_, MESH_ISFAR)) return Translation(x.Translation());
  return x;
}

int32_t MeshThing::Flags() const {
  return SafeStoreInt(*doc_, -1, MESH, code_, MESH_TYPENO) >= 0 ? 990 : 926;
}

// ---- Lights

void LightThing::GetName(StringBuf* out) const {
  // The row is the light and SubIndex the ray, with -1 meaning the whole light. Ray 0 of a light
  // named L gives "L.Ray1".
  GetStoreText(*doc_, out, LITE, ItemIndex(), LITE_NAME);
  if (SubIndex() >= 0) {
    out->AppendText(".Ray");
    out->AppendInt(SubIndex() + 1);
  }
}
void LightThing::SetName(const char* name) { SetStoreText(*doc_, name, LITE, ItemIndex(), LITE_NAME); }
void LightThing::Delete() {
  // Out-of-range light rows are ignored. The deletion removes one whole LITE row.
  if (ItemIndex() >= 0 && ItemIndex() < RowCount(*doc_, LITE)) doc_->Delete(1, LITE, ItemIndex());
}
int32_t LightThing::GetColor() const { return SafeStoreInt(*doc_, 0, LITE, ItemIndex(), kLiteColorAttr); }
void LightThing::SetColor(int32_t color) { SetStoreInt(*doc_, color, LITE, ItemIndex(), kLiteColorAttr); }
bool LightThing::IsHidden() const {
  return SafeStoreInt(*doc_, 1, LITE, ItemIndex(), kLiteShownAttr) == 0;
}
void LightThing::SetHidden(int hidden) {
  SetStoreInt(*doc_, hidden ? 0 : 1, LITE, ItemIndex(), kLiteShownAttr);
}
bool LightThing::IsExportable() const {
  return SafeStoreInt(*doc_, 1, LITE, ItemIndex(), kLiteExportableAttr) != 0;
}
void LightThing::SetExportable(int exportable) {
  SetStoreInt(*doc_, exportable, LITE, ItemIndex(), kLiteExportableAttr);
}

Transform LightThing::GetLocalXform(int frame) const {
  const int32_t light = ItemIndex();
  const Vector stored = GetStoreVector(*doc_, LITE, light, LITE_POS);
  // Mode 2 always uses the stored position. In other modes the hook is asked to solve the
  // position, over all frames (-1) in mode 1 or at this frame otherwise. The stored position is
  // kept when no hook is installed or the hook returns false.
  const int32_t mode = SafeStoreInt(*doc_, 0, LITE, light, LITE_TIMODE);
  if (mode != 2) {
    Vector solved;
    LightPositionFn hook = light_position_hook.load();
    if (hook && hook(*doc_, light, mode == 1 ? -1 : frame, &solved)) return Translation(solved);
  }
  return Translation(stored);
}

void LightThing::SetLocalXform(int frame, const Transform& local) {
  // Writes only the stored position. In modes other than 2, a successful hook solve still takes
  // precedence when it is read back.
  SetStoreVector(*doc_, local.Translation(), LITE, ItemIndex(), LITE_POS);
}

// ---- Checklines

void ChecklineThing::GetName(StringBuf* out) const {
  // The name is the object's name, ".Chk" and the 1-based checkline, then ".start" or ".end" for
  // an end handle, then an axis note. For example, object C, checkline 0, end 1 gives
  // "C.Chk1.end".
  const int32_t object = OwnerObj(), checkline = ItemIndex(), end = SubIndex();
  doc_->objects().GetName(object, out);
  out->AppendText(".Chk");
  out->AppendInt(checkline + 1);
  if (end == 0) out->AppendText(".start");
  if (end == 1) out->AppendText(".end");
  // A missing or non-list type attribute means type 0, which has no axis bits, so the name ends
  // there.
  const int32_t type = doc_->GetSafeType(OBJECT, object, OBJ_CKLTYPE) == DT_LIS
                           ? GetStoreInt(*doc_, OBJECT, object, OBJ_CKLTYPE, checkline)
                           : 0;
  const int32_t axis = type & kChecklineAxisMask;
  if (axis == 0) return;
  // In the Y-up settings the internal Y and Z axes are shown as Z and Y.
  static const char* const kZUp[4] = {"", "X", "Y", "Z"};
  static const char* const kYUp[4] = {"", "X", "Z", "Y"};
  // SCENE_AXES 0, which is also the default, picks the Z-up labels. Any other value shows Y and Z
  // swapped.
  const bool z_up = SafeStoreInt(*doc_, 0, SCENE, SCENE_AXES) == 0;
  out->AppendText((type & kChecklineOnAxis) ? " on " : " ||");
  out->AppendText((z_up ? kZUp : kYUp)[axis]);
  if (type & kChecklineHasLength) out->AppendText(" w/length");
}

void ChecklineThing::Delete() {
  const int32_t object = OwnerObj(), checkline = ItemIndex();
  // Checkline indices at or past the object's ChecklineCount are ignored.
  if (checkline >= doc_->objects().ChecklineCount(object)) return;
  // Each checkline holds two OBJ_CKLINE elements, so checkline k starts at element 2k. For
  // example, checkline 3 removes elements 6 and 7.
  doc_->Delete(2, OBJECT, object, OBJ_CKLINE, 2 * checkline);
  // The type list can be shorter than the checkline list, so its element is removed only when it
  // exists.
  if (checkline < doc_->GetCount(OBJECT, object, OBJ_CKLTYPE))
    doc_->Delete(1, OBJECT, object, OBJ_CKLTYPE, checkline);
}

// ---- Roto splines

int32_t SplineThing::OwnerObj() const {
  // Reads the spline's shot, -1 if unset, and returns that shot's camera.
  return CameraOfShot(*doc_, SafeStoreInt(*doc_, -1, SPLINE, code_, SPLINE_SHOT));
}
void SplineThing::GetName(StringBuf* out) const { GetStoreText(*doc_, out, SPLINE, code_, SPLINE_NAME); }
void SplineThing::SetName(const char* name) { SetStoreText(*doc_, name, SPLINE, code_, SPLINE_NAME); }
void SplineThing::Delete() { doc_->roto().DeleteSpline(code_); }
int32_t SplineThing::GetColor() const {
  // When no colour is chosen, the colour comes from a preference colour list entry. The "current
  // object" entry is used when SPLINE_OBJ is 0 or more, otherwise the "garbage" entry.
  const int32_t color = SafeStoreInt(*doc_, kNoChosenColor, SPLINE, code_, SPLINE_COLOR);
  if (color != kNoChosenColor) return color;
  const int32_t entry = SafeStoreInt(*doc_, -1, SPLINE, code_, SPLINE_OBJ) >= 0
                            ? kColorSplineCurrent
                            : kColorSplineGarbage;
  return SafeStoreInt(doc_->prefs(), 0, 0, entry);  // the preference colour list
}
void SplineThing::SetColor(int32_t color) { SetStoreInt(*doc_, color, SPLINE, code_, SPLINE_COLOR); }
// A missing SPLINE_SHOW defaults to 1, so a spline is hidden only when 0 is stored.
bool SplineThing::IsHidden() const { return SafeStoreInt(*doc_, 1, SPLINE, code_, SPLINE_SHOW) == 0; }
void SplineThing::SetHidden(int hidden) {
  SetStoreInt(*doc_, hidden ? 0 : 1, SPLINE, code_, SPLINE_SHOW);
}

}  // namespace molt
