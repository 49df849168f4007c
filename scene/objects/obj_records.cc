// Camera and object rows: creation with every default, names, duplication with hierarchy
// children, meshes and stereo partners, moving to another shot, checklines, the perspective
// screen and the plain accessors.
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "curves/roto_axs.h"
#include "hierarchy/geoh_attrs.h"
#include "imaging/shot_queries.h"
#include "lens/lens_params.h"
#include "mesh/mesh_axs.h"
#include "scene/document/scene_document.h"
#include "scene/item_attr_numbers.h"
#include "scene/item_names.h"
#include "scene/object_attr_numbers.h"
#include "scene/objects/obj_axs.h"
#include "scene/objects/obj_internal.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_check.h"
#include "scene/store_text.h"
#include "scene/store_values.h"
#include "tracking/tracker_config.h"

namespace molt {
namespace {

// The id type by another name: inside ObjAxs, UniqueId names the member function.
using Uid = UniqueId;

// Colour-table entries of new rows.
constexpr int32_t kColorObjectMesh = 35;  // "3DVu Object Mesh Color"
constexpr int32_t kColorCameraMesh = 34;  // "3DVu Camera Mesh Color"
// NewObject makes a zeroed buffer of this size the default element of OBJ_MOTEST.
constexpr int32_t kMotestRecordSize = 168;
// A new camera's seed position at frame 0.
const Vector kCameraSeedPosition{0, -100, 10};

// The ids of an id list, copied first: the operations that walk them add to the same lists.
std::vector<UniqueId> IdsOf(const SceneStore& s, int object, int attribute) {
  // An attribute that is not a list gives an empty vector.
  std::vector<UniqueId> ids;
  if (s.GetSafeType(OBJECT, object, attribute) != DT_LIS) return ids;
  const int32_t n = s.GetCount(OBJECT, object, attribute);
  for (int32_t i = 0; i < n; ++i) ids.push_back(GetStoreId(s, OBJECT, object, attribute, i));
  return ids;
}

void EmptyList(SceneStore& s, int object, int attribute) {
  // Deletes every element but keeps the list itself. An attribute that is not a list is left
  // alone.
  if (s.GetSafeType(OBJECT, object, attribute) != DT_LIS) return;
  const int32_t n = s.GetCount(OBJECT, object, attribute);
  if (n > 0) s.Delete(n, OBJECT, object, attribute, 0);
}

}  // namespace

int32_t ObjAxs::Count() const { return RowCount(*doc_, OBJECT); }

bool ObjAxs::NameExists(const char* name) const { return RowNameExists(*doc_, OBJECT, OBJ_NAME, name); }

int32_t ObjAxs::NewObject(int with_parent) {
  SceneStore& s = *doc_;
  const SceneStore& p = doc_->prefs();
  // The new row's index is the current count, so the row is appended. The node table comes first
  // because every set below writes into it.
  const int32_t r = Count();
  auto set_int = [&](int32_t a, int32_t v) { SetStoreInt(s, v, OBJECT, r, a); };
  auto set_double = [&](int32_t a, double v) { SetStoreDouble(s, v, OBJECT, r, a); };
  auto pref_int = [&](int32_t n) { return SafeStoreInt(p, 0, n); };
  auto pref_double = [&](int32_t n) { return SafeStoreDouble(p, 0.0, n); };

  s.NewNodeTab(OBJECT, r);
  SetStoreId(s, NewUniqueId(), OBJECT, r, kObjUidAttr);
  StringBuf name;
  // Takes the first name from Object01 upward that no row uses.
  FirstFreeName("Object%02d", 1, [this](const char* n) { return NameExists(n); }, &name);
  SetStoreText(s, name.Text(), OBJECT, r, OBJ_NAME);

  set_int(OBJ_SHOT, doc_->active_shot());
  set_int(OBJ_SHOW, 1);
  set_int(OBJ_COLOR, SafeStoreInt(p, 0, 0, kColorObjectMesh));
  // The first row takes its world size from the preferences, and later rows copy the row before
  // them.
  set_double(OBJ_WLDSZ, r == 0 ? pref_double(255) : GetStoreDouble(s, OBJECT, r - 1, OBJ_WLDSZ));
  HexKey path_default;
  path_default.keytypes = LinearKeyMask(p);
  NewStoreList(s, DT_HEXKEY, path_default, OBJECT, r, OBJ_PATHHIST);
  NewStoreList(s, DT_HEXKEY, path_default, OBJECT, r, OBJ_PATHSEED);
  NewStoreList(s, DT_INT, int32_t{-1}, OBJECT, r, OBJ_TRACKERS);
  NewStoreList(s, DT_FOVKEY, FovKey{}, OBJECT, r, OBJ_FOVHIST);
  NewStoreList(s, DT_FOVKEY, FovKey{}, OBJECT, r, OBJ_FOVSEED);
  set_int(OBJ_LENSMODE, 1);
  // The kind is stored before InitLensParams, which reads it to size the modes and defaults.
  set_int(kObjLensKindAttr, LENSTYPE_PERSP);
  NewStoreList(s, DT_CHAR, uint8_t{0}, OBJECT, r, kObjLensModesAttr);
  ResetClassicLens(r, -1);  // every bit, and OBJ_CALCLD cleared
  InitLensParams(r, kLensResetAll);
  // Checkline ends are stored in pairs. AddCheckline appends both ends together, so this list's
  // default is what unset ends read.
  NewStoreList(s, DT_POINT, Point{0.5, 0.5}, OBJECT, r, OBJ_CKLINE);
  set_int(OBJ_SOLVEMD, 0);
  set_int(OBJ_EFFORT, 0);
  set_int(OBJ_TRANSIT, 3);
  set_double(OBJ_SCNERR, 0.0);
  set_int(OBJ_AUTOMD, 0);
  set_int(OBJ_AUTOBEG, 1);
  set_int(OBJ_AUTOEND, 1);
  set_int(OBJ_STARTF, 0);
  set_int(OBJ_ENDF, 30);
  set_int(OBJ_FILTER, 0);
  set_int(OBJ_NO_FAR_CONVERT, pref_int(378));
  set_int(kObjExportableAttr, 1);
  set_int(kObjIndependentAttr, 0);
  // The link-parameter table is created before the three values are written into it.
  s.NewNodeTab(OBJECT, r, OBJ_LINKPAR);
  uint8_t motest[kMotestRecordSize] = {};
  s.NewList(DT_COARSECOEF, motest, kMotestRecordSize, OBJECT, r, OBJ_MOTEST);
  SetStoreInt(s, 12, OBJECT, r, OBJ_LINKPAR, OBJ_LINKPAR_MINTRKLEN);
  SetStoreInt(s, 120, OBJECT, r, OBJ_LINKPAR, OBJ_LINKPAR_MAXTRKCNT);
  SetStoreInt(s, 12, OBJECT, r, OBJ_LINKPAR, OBJ_LINKPAR_MINTRKPERFRM);
  set_int(OBJ_COCO, DefaultObjectConfigSet());
  set_double(OBJ_ALFVAL, 0.0);
  set_int(OBJ_TKFLT, 7);
  set_int(OBJ_TKGAP, 4);
  set_int(OBJ_TKWIN, 4);
  set_double(OBJ_TKSTR, 1.0);
  set_double(OBJ_WEIGHT, 1.0);
  set_double(OBJ_IDENTIWEI, 0.0);
  set_int(OBJ_OTHER, -1);
  set_double(125, pref_double(355));  // solver start-up thresholds: normal, tripod, 360 VR
  set_double(126, pref_double(356));
  set_double(127, pref_double(357));
  set_int(128, pref_int(343));  // maximum points per pass
  set_int(129, pref_int(28));   // maximum frames per pass
  set_double(130, pref_double(366));  // fuzz: point, first path, rest path
  set_double(131, pref_double(367));
  set_double(136, pref_double(385));  // tripod first fuzz
  set_double(132, pref_double(368));
  set_double(133, pref_double(369));  // point-path fuzz, refine fuzz
  set_double(134, pref_double(370));
  set_int(135, pref_int(371));  // glitch mode
  NewStoreList(s, DT_INT, int32_t{0}, OBJECT, r, OBJ_AXIS_LOCK);
  InitSoftLockChannels(r);
  InitFilterChannels(r);
  set_int(OBJ_CKLFRM, -1);
  NewStoreList(s, DT_INT, int32_t{0}, OBJECT, r, OBJ_CKLTYPE);
  set_double(OBJ_CKLLENGTH, 10.0);
  s.NewNodeTab(OBJECT, r, OBJ_UATTR);
  set_int(kObjScreenModeAttr, pref_int(209));
  set_int(kObjScreenColsAttr, pref_int(210));
  set_int(kObjScreenRowsAttr, pref_int(211));
  // The preference is stored negated. ScreenDistAt reads a negative value as a multiple of the
  // world size: a preference of 2 with world size 50 gives 100.
  set_double(kObjScreenDistAttr, -pref_double(212));
  SetStoreId(s, 0, OBJECT, r, kObjScreenRefAttr);
  InitGeoHAttrs(s, r, kGeoHAllGroups);

  // A child row hangs off the active object's camera and gets a seed key at frame 0, spread by
  // InterpolatePath.
  if (with_parent) {
    set_int(OBJ_PARENT, CameraOf(doc_->active_object()));
    HexKey key;
    key.valid = kKey;
    key.keytypes = LinearKeyMask(p);
    SetPathKey(r, 0, key, kPathSeed);
    InterpolatePath(r, 1, 1);
  }
  const GenKey zero = ChannelDefault(0);
  // The anamorphic distance and focus channels both start as zero-default key lists, and
  // AnaDistState reads 0 for them.
  s.NewList(DT_GENKEY, &zero, sizeof(zero), OBJECT, r, kObjAnaDistAttr);
  s.NewList(DT_GENKEY, &zero, sizeof(zero), OBJECT, r, kObjFocusAttr);
  set_int(kObjAnaDistModeAttr, 0);
  return r;
}

int32_t ObjAxs::NewCamera() {
  SceneStore& s = *doc_;
  // Built on NewObject without a parent, then given its own new shot and renamed Camera01 upward.
  const int32_t r = NewObject(0);
  const int32_t shot = doc_->NewShot();
  StringBuf name;
  FirstFreeName("Camera%02d", 1, [this](const char* n) { return NameExists(n); }, &name);
  SetStoreText(s, name.Text(), OBJECT, r, OBJ_NAME);
  SetStoreInt(s, shot, OBJECT, r, OBJ_SHOT);
  // A parent equal to the row's own index is what IsCamera tests and where CameraOf stops.
  SetStoreInt(s, r, OBJECT, r, OBJ_PARENT);
  SetStoreInt(s, 1, OBJECT, r, OBJ_SHOW);
  SetStoreInt(s, SafeStoreInt(doc_->prefs(), 0, 0, kColorCameraMesh), OBJECT, r, OBJ_COLOR);
  // The overrides go to the camera's own shot, so they are applied once it has one: applied
  // earlier they would land on whatever shot was active.
  ApplyTrackerConfigOverrides(s, r);
  HexKey key;
  key.x = kCameraSeedPosition.x;
  key.y = kCameraSeedPosition.y;
  key.z = kCameraSeedPosition.z;
  key.valid = kKey;
  key.keytypes = LinearKeyMask(doc_->prefs());
  SetPathKey(r, 0, key, kPathSeed);
  InterpolatePath(r, 1, 1);
  // The seed field of view at frame 0 is π/4 radians, spread over the shot by InterpolateFov.
  SetFovSeed(r, 0, std::numbers::pi / 4, kKey);
  InterpolateFov(r, 1);
  // Each new camera gets a full-frame spline in its shot, bound to the camera's row.
  const int32_t spline = doc_->roto().NewSpline(shot, kSplineFullFrame);
  doc_->roto().SetSplinesChanged(1);
  SetStoreInt(s, r, SPLINE, spline, SPLINE_OBJ);
  return r;
}

int32_t ObjAxs::DuplicateObject(int32_t o, int no_descendants) {
  // The depth starts at the row count, which bounds the recursion through children and partners.
  return DuplicateObjectAt(o, no_descendants, Count());
}

int32_t ObjAxs::DuplicateObjectAt(int32_t o, int no_descendants, int32_t depth) {
  // Cameras are never duplicated, and the same index comes back.
  if (IsCamera(o)) return o;
  SceneStore& s = *doc_;
  StringBuf name, base, fresh;
  GetName(o, &name);
  DuplicateBaseName(name.Text(), &base);
  FirstFreeSuffixedName(base.Text(), [this](const char* n) { return NameExists(n); }, &fresh);

  NodeHdr* node = s.NodeAt(OBJECT, o);
  // A row that is not a node also gives back o, so callers see the same result as for a camera.
  if (!SCENE_CHECK_TEXT(node && node->Type() == DT_NOD, "np && np->Type() == DT_NOD")) return o;
  const int32_t a = Count();
  s.PutNode(node->Clone(), OBJECT, a);
  // The whole row is cloned, so whatever belongs only to the original is reset: a new id, no
  // hierarchy parent id, and empty child, mesh and tracker lists. The copy then takes the
  // original's hierarchy parent.
  SetStoreId(s, NewUniqueId(), OBJECT, a, kObjUidAttr);
  SetStoreId(s, 0, OBJECT, a, kObjGeoHParentAttr);
  EmptyList(s, a, kObjChildIdsAttr);
  EmptyList(s, a, kObjMeshIdsAttr);
  EmptyList(s, a, OBJ_TRACKERS);
  SetGeoHParent(s, a, GeoHParentIndex(s, o));
  SetName(a, fresh.Text());
  if (no_descendants) return a;

  // The ids are copied first because each child copy appends rows. A child pointing back at o, or
  // a depth used up, is skipped, and each child copy is parented to the new row.
  for (Uid child_id : IdsOf(s, o, kObjChildIdsAttr)) {
    const int32_t child = FindIndexByUid(s, child_id, OBJECT, kObjUidAttr);
    if (child < 0 || child == o || depth <= 0) continue;
    SetGeoHParent(s, DuplicateObjectAt(child, 0, depth - 1), a);
  }
  const std::vector<Uid> meshes = IdsOf(s, o, kObjMeshIdsAttr);
  int32_t first_mesh = -1, first_copy = -1;
  for (Uid mesh_id : meshes) {
    const int32_t m = FindIndexByUid(s, mesh_id, MESH, kMeshUidAttr);
    if (m < 0) continue;
    const int32_t copy = doc_->meshes().Duplicate(m);
    if (copy < 0) continue;
    // A locked mesh copy is unlocked for the reparenting and then relocked with its old value.
    const int32_t lock = SafeStoreInt(s, 0, MESH, copy, kMeshLockedAttr);
    if (lock) SetStoreInt(s, 0, MESH, copy, kMeshLockedAttr);
    doc_->meshes().SetParent(copy, a);
    if (lock) SetStoreInt(s, lock, MESH, copy, kMeshLockedAttr);
    // The first mesh and its copy are kept for the hierarchy-mesh rebind below.
    if (first_mesh < 0) {
      first_mesh = m;
      first_copy = copy;
    }
  }
  // The copy is rebound only when the original's hierarchy mesh is that first mesh and is current.
  if (first_mesh >= 0 &&
      SafeStoreId(s, 0, OBJECT, o, kObjGeoHMeshAttr) == doc_->meshes().Uid(first_mesh) &&
      IsGeoHMeshCurrent(s, o, first_mesh))
    RebindGeoHMesh(s, a, first_mesh, first_copy);

  // Only a mutual pair is duplicated. The partner is unlinked first so its own duplication does
  // not come back to o, and the link is then restored. Afterward o and its partner still point at
  // each other, and so do the two copies, e.g. a = 10 and partner_copy = 12.
  const int32_t partner = SafeStoreInt(s, -1, OBJECT, o, OBJ_OTHER);
  if (partner >= 0 && partner < Count() && partner != o &&
      SafeStoreInt(s, -1, OBJECT, partner, OBJ_OTHER) == o) {
    SetOther(partner, -1);
    const int32_t partner_copy = DuplicateObjectAt(partner, 0, depth - 1);
    SetOther(partner, o);
    SetOther(a, partner_copy);
    SetOther(partner_copy, a);
  }
  return a;
}

void ObjAxs::SetObjShot(int32_t object, int32_t shot) { SetObjShotAt(object, shot, Count()); }

void ObjAxs::SetObjShotAt(int32_t object, int32_t shot, int32_t depth) {
  // Cameras keep their shot, and a negative depth ends a recursion caught in a loop.
  if (IsCamera(object) || depth < 0) return;
  SceneStore& s = *doc_;
  SetStoreInt(s, shot, OBJECT, object, OBJ_SHOT);
  // The row's parent becomes the camera of the new shot, and its children follow recursively.
  SetStoreInt(s, CameraOfShot(s, shot), OBJECT, object, OBJ_PARENT);
  for (Uid child_id : IdsOf(s, object, kObjChildIdsAttr)) {
    const int32_t child = FindIndexByUid(s, child_id, OBJECT, kObjUidAttr);
    if (child >= 0 && child != object) SetObjShotAt(child, shot, depth - 1);
  }
}

int32_t ObjAxs::CameraOf(int32_t object) const {
  // A damaged scene could make the parents form a loop; a walk never takes more steps than
  // there are rows.
  const int32_t rows = Count();
  int32_t o = object;
  for (int32_t step = 0; step <= rows; ++step) {
    // A row with no stored parent reads as its own parent and ends the walk. For parents 5→2→0
    // with row 0 parented to itself, 0 is returned.
    const int32_t parent = SafeStoreInt(*doc_, o, OBJECT, o, OBJ_PARENT);
    if (parent == o || parent < 0 || parent >= rows) return o;
    o = parent;
  }
  return object;
}

bool ObjAxs::IsCamera(int32_t object) const {
  // A missing parent reads as -1, which never equals a row index, so such a row is not a camera.
  return SafeStoreInt(*doc_, -1, OBJECT, object, OBJ_PARENT) == object;
}

bool ObjAxs::IsEmptyShotCamera(int32_t object) const {
  if (!IsCamera(object)) return false;
  StringBuf file, drive, folder, base, ext;
  GetStoreText(*doc_, &file, SHOT, ShotOf(object), SHOT_NAME);
  file.SplitPath(&drive, &folder, &base, &ext);
  // 11 is the length of "empty_shot_", so only the start of the file's base name is compared.
  return std::strncmp(base.Text(), "empty_shot_", 11) == 0;
}

void ObjAxs::ClearFovKeyTypes(int32_t object, int32_t attribute) {
  SceneStore& s = *doc_;
  const int32_t n = ListCount(object, attribute);
  // Keys already at keytype 0 are not rewritten. The list default is reset too, so new elements
  // also start at 0.
  for (int32_t i = 0; i < n; ++i) {
    FovKey key;
    s.Get(DT_FOVKEY, &key, sizeof(key), OBJECT, object, attribute, i);
    if (key.keytype == 0) continue;
    key.keytype = 0;
    s.Set(DT_FOVKEY, &key, sizeof(key), OBJECT, object, attribute, i);
  }
  const FovKey def;
  s.SetListDefault(DT_FOVKEY, &def, sizeof(def), OBJECT, object, attribute);
}

// Two points per checkline, so an odd point count rounds down.
int32_t ObjAxs::ChecklineCount(int32_t object) const { return ListCount(object, OBJ_CKLINE) / 2; }

int32_t ObjAxs::AddCheckline(int32_t object) {
  const int32_t c = ChecklineCount(object);
  // The new line's ends go at 2c and 2c + 1: with one line already present they land at 2 and 3,
  // and its type at index 1.
  SetStorePoint(*doc_, Point{-0.2, 0.5}, OBJECT, object, OBJ_CKLINE, 2 * c);
  SetStorePoint(*doc_, Point{0.2, 0.5}, OBJECT, object, OBJ_CKLINE, 2 * c + 1);
  SetStoreInt(*doc_, 0, OBJECT, object, OBJ_CKLTYPE, c);
  return c;
}

Point ObjAxs::GetCheckEnd(int32_t object, int32_t checkline, int32_t end) const {
  return GetStorePoint(*doc_, OBJECT, object, OBJ_CKLINE, 2 * checkline + end);
}

void ObjAxs::SetCheckEnd(int32_t object, int32_t checkline, int32_t end, const Point& p) {
  SetStorePoint(*doc_, p, OBJECT, object, OBJ_CKLINE, 2 * checkline + end);
}

double ObjAxs::ScreenDistAt(int32_t object, int frame) const {
  const SceneStore& s = *doc_;
  const Uid ref = SafeStoreId(s, 0, OBJECT, object, kObjScreenRefAttr);
  // An id of 0 means there is no reference. A tracker with that id is looked up before an extra.
  if (ref != 0) {
    bool found = false;
    Vector p;
    const int32_t tracker = FindIndexByUid(s, ref, TRACKER, TRACKER_RUID);
    if (tracker >= 0) {
      p = doc_->trackers().SolvedPosAt(tracker, frame);
      found = true;
    } else {
      const int32_t extra = FindIndexByUid(s, ref, EXTRA, kExtraUidAttr);
      if (extra >= 0) {
        p = GetStoreVector(s, EXTRA, extra, EXTRA_POS);
        found = true;
      }
    }
    if (found) {
      Transform t;
      BestXformAt(object, frame, &t);
      // The distance is the offset from the point to the camera, projected on the transform's
      // third row. A negative result falls through to the stored value.
      const double d = Dot(t.Translation() - p, t.Row(2));
      if (d >= 0) return d;
    }
  }
  const double stored = GetStoreDouble(s, OBJECT, object, kObjScreenDistAttr);
  // A stored negative value is a multiple of the world size.
  return stored >= 0 ? stored : -stored * WorldSize(object);
}

bool ObjAxs::AlphaMatches(int32_t object, double alpha) const {
  const int32_t levels = SafeStoreInt(*doc_, 0, SHOT, ShotOf(object), SHOT_ALFLEV);
  // With one level or fewer, every alpha matches.
  if (levels <= 1) return true;
  // Half a level step on each side: 5 levels give h = 0.125, so a value of 0.5 matches alpha in
  // [0.375, 0.625).
  const double h = 0.5 / (levels - 1);
  const double value = GetStoreDouble(*doc_, OBJECT, object, OBJ_ALFVAL);
  return value - h <= alpha && alpha < value + h;
}

void ObjAxs::GetName(int32_t object, StringBuf* out) const {
  GetStoreText(*doc_, out, OBJECT, object, OBJ_NAME);
}
void ObjAxs::SetName(int32_t object, const char* name) {
  SetStoreText(*doc_, name, OBJECT, object, OBJ_NAME);
}
int32_t ObjAxs::Parent(int32_t object) const { return GetStoreInt(*doc_, OBJECT, object, OBJ_PARENT); }
void ObjAxs::SetParent(int32_t object, int32_t parent) {
  SetStoreInt(*doc_, parent, OBJECT, object, OBJ_PARENT);
}
int32_t ObjAxs::ShotOf(int32_t object) const { return GetStoreInt(*doc_, OBJECT, object, OBJ_SHOT); }
void ObjAxs::SetShotRaw(int32_t object, int32_t shot) {
  SetStoreInt(*doc_, shot, OBJECT, object, OBJ_SHOT);
}
int32_t ObjAxs::Color(int32_t object) const { return GetStoreInt(*doc_, OBJECT, object, OBJ_COLOR); }
void ObjAxs::SetColor(int32_t object, int32_t color) {
  SetStoreInt(*doc_, color, OBJECT, object, OBJ_COLOR);
}
UniqueId ObjAxs::UniqueId(int32_t object) const {
  return GetStoreId(*doc_, OBJECT, object, kObjUidAttr);
}
int32_t ObjAxs::StartFrame(int32_t object) const {
  return GetStoreInt(*doc_, OBJECT, object, OBJ_STARTF);
}
void ObjAxs::SetStartFrame(int32_t object, int32_t frame) {
  SetStoreInt(*doc_, frame, OBJECT, object, OBJ_STARTF);
}
int32_t ObjAxs::EndFrame(int32_t object) const { return GetStoreInt(*doc_, OBJECT, object, OBJ_ENDF); }
void ObjAxs::SetEndFrame(int32_t object, int32_t frame) {
  SetStoreInt(*doc_, frame, OBJECT, object, OBJ_ENDF);
}
double ObjAxs::WorldSize(int32_t object) const {
  return GetStoreDouble(*doc_, OBJECT, object, OBJ_WLDSZ);
}
void ObjAxs::SetOther(int32_t object, int32_t other) {
  SetStoreInt(*doc_, other, OBJECT, object, OBJ_OTHER);
}
void ObjAxs::SetLensMode(int32_t object, int32_t mode) {
  SetStoreInt(*doc_, mode, OBJECT, object, OBJ_LENSMODE);
}
void ObjAxs::SetSolveMode(int32_t object, int32_t mode) {
  SetStoreInt(*doc_, mode, OBJECT, object, OBJ_SOLVEMD);
}
void ObjAxs::SetAutoBegin(int32_t object, int32_t flag) {
  SetStoreInt(*doc_, flag, OBJECT, object, OBJ_AUTOBEG);
}
void ObjAxs::SetAutoEnd(int32_t object, int32_t flag) {
  SetStoreInt(*doc_, flag, OBJECT, object, OBJ_AUTOEND);
}
void ObjAxs::SetChecklineFrame(int32_t object, int32_t frame) {
  SetStoreInt(*doc_, frame, OBJECT, object, OBJ_CKLFRM);
}
void ObjAxs::SetNoFarConvert(int32_t object, int32_t value) {
  SetStoreInt(*doc_, value, OBJECT, object, OBJ_NO_FAR_CONVERT);
}
void ObjAxs::SetIdentityWeight(int32_t object, double value) {
  SetStoreDouble(*doc_, value, OBJECT, object, OBJ_IDENTIWEI);
}
void ObjAxs::SetScreenMode(int32_t object, int32_t mode) {
  SetStoreInt(*doc_, mode, OBJECT, object, kObjScreenModeAttr);
}
void ObjAxs::SetScreenColumns(int32_t object, int32_t columns) {
  SetStoreInt(*doc_, columns, OBJECT, object, kObjScreenColsAttr);
}
void ObjAxs::SetScreenRows(int32_t object, int32_t rows) {
  SetStoreInt(*doc_, rows, OBJECT, object, kObjScreenRowsAttr);
}
void ObjAxs::SetScreenDistance(int32_t object, double distance) {
  SetStoreDouble(*doc_, distance, OBJECT, object, kObjScreenDistAttr);
}
void ObjAxs::ClearScreenReference(int32_t object) {
  SetStoreId(*doc_, 0, OBJECT, object, kObjScreenRefAttr);
}

// A missing attribute, or one that is not a list, reads as 0 elements, so callers can treat it as
// empty.
int32_t ObjAxs::ListCount(int32_t object, int32_t attribute) const {
  return doc_->GetSafeType(OBJECT, object, attribute) == DT_LIS
             ? doc_->GetCount(OBJECT, object, attribute)
             : 0;
}

int32_t ObjAxs::FrameSpan(int32_t object) const { return ShotFrameSpan(*doc_, ShotOf(object)); }
// The start and end are the shot's own frames. LensVaries walks them inclusively.
int32_t ObjAxs::ShotStart(int32_t object) const {
  return GetStoreInt(*doc_, SHOT, ShotOf(object), SHOT_START);
}
int32_t ObjAxs::ShotEnd(int32_t object) const {
  return GetStoreInt(*doc_, SHOT, ShotOf(object), SHOT_END);
}

}  // namespace molt
