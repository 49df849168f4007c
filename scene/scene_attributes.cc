// The scene's own attributes: info text, time stamps, typed getters and setters, settings that
// travel between the scene and the preferences, hold-region defaults, extra points and the
// hierarchy tracking direction.
#include "scene/scene_attributes.h"

#include <atomic>
#include <cstring>
#include <ctime>

#include "scene/pref_numbers.h"
#include "scene/scene_attr_numbers.h"
#include "scene/shot_axs.h"
#include "scene/store_text.h"

namespace molt {
namespace {

// Scene attributes without a script name.
constexpr int32_t kSceneUidAttr = 71;            // the scene's UniqueId
constexpr int32_t kWholeAffectsMeshesAttr = 81;  // int
constexpr int32_t kGeoHDirectionAttr = 82;       // int
constexpr int32_t kSmallVertexAttr = 108;        // double
// Preferences without a name.
constexpr int32_t kPrefRelNearClip = 397;  // first of eight relative perspective values
constexpr int32_t kPrefSmallVertexSize = 491;
// The unique id of an extra point.
constexpr int32_t kExtraUidAttr = 2;

// Read and written only by atomic load and store, so installing the hook on one thread while
// another reads it is well defined. Null means no hook is installed.
std::atomic<GeoHDirectionHook> geoh_direction_hook{nullptr};

// Each typed read starts from zero, and Get copies nothing when the attribute is absent or has
// another type. Such an attribute therefore reads as 0 or 0.0. The a1 default of -1 ends the path,
// so preference paths take one index and scene paths two.
int32_t GetInt(const SceneStore& store, int a0, int a1 = -1) {
  int32_t v = 0;
  store.Get(DT_INT, &v, sizeof(v), a0, a1);
  return v;
}
double GetDouble(const SceneStore& store, int a0, int a1 = -1) {
  double v = 0.0;
  store.Get(DT_DBL, &v, sizeof(v), a0, a1);
  return v;
}
// Writes go through SceneStore::Set, so each one makes an undo record that is filed in the open
// hold or deleted while undo is suppressed.
void SetInt(SceneStore& store, int32_t v, int a0, int a1 = -1) {
  store.Set(DT_INT, &v, sizeof(v), a0, a1);
}
void SetDouble(SceneStore& store, double v, int a0, int a1 = -1) {
  store.Set(DT_DBL, &v, sizeof(v), a0, a1);
}

}  // namespace

void GetSceneInfo(const SceneStore& scene, StringBuf* out) {
  StringBuf stored;
  GetStoreText(scene, &stored, SCENE, SCENE_FINFO);
  // The stored text is not checked against the prefix. Only as many leading bytes as the prefix is
  // long are dropped.
  const int32_t prefix = static_cast<int32_t>(std::strlen(kSceneInfoPrefix));
  out->Clear();
  if (stored.Length() > prefix) out->AppendBytes(stored.Text() + prefix, stored.Length() - prefix);
}

void SetSceneInfo(SceneStore& scene, const char* text) {
  StringBuf stored(kSceneInfoPrefix);
  stored.AppendText(text);
  SetStoreText(scene, stored.Text(), SCENE, SCENE_FINFO);
}

void SetGeoHDirectionHook(GeoHDirectionHook hook) { geoh_direction_hook.store(hook); }

GeoHDirectionHook GetGeoHDirectionHook() { return geoh_direction_hook.load(); }

UniqueId ShotAxs::SceneUid() const {
  UniqueId id = 0;
  scene_->Get(DT_LONGID, &id, sizeof(id), SCENE, kSceneUidAttr);
  return id;
}

// The stamp is the local time followed by the UTC time in parentheses. strftime returns 0 when the
// text does not fit, and the buffer is then emptied so that no unset bytes are stored. A non-zero
// creation writes SCENE_CTIME; zero writes SCENE_WTIME.
void ShotAxs::StampSceneTime(int creation) {
  const std::time_t now = std::time(nullptr);
  std::tm local{}, utc{};
  localtime_r(&now, &local);
  gmtime_r(&now, &utc);
  char local_text[256], utc_text[256];
  if (!std::strftime(local_text, sizeof(local_text), "%Y-%m-%dT%H:%M:%S", &local))
    local_text[0] = 0;
  if (!std::strftime(utc_text, sizeof(utc_text), " (%Y-%m-%dT%H:%M:%SGMT)", &utc)) utc_text[0] = 0;
  StringBuf stamp(local_text);
  stamp.AppendText(utc_text);
  SetStoreText(*scene_, stamp.Text(), SCENE, creation ? SCENE_CTIME : SCENE_WTIME);
}

int32_t ShotAxs::OnlySelectedFlag() const { return GetInt(*scene_, SCENE, SCENE_ONLYSEL); }

void ShotAxs::SetOnlySelectedFlag(int32_t value) { SetInt(*scene_, value, SCENE, SCENE_ONLYSEL); }

int32_t ShotAxs::RunTextureFlag() const { return GetInt(*scene_, SCENE, SCENE_RUNTEXTURE); }

void ShotAxs::SetRunTextureFlag(int32_t value) { SetInt(*scene_, value, SCENE, SCENE_RUNTEXTURE); }

void ShotAxs::SetWholeAffectsMeshes(int32_t value) {
  SetInt(*scene_, value, SCENE, kWholeAffectsMeshesAttr);
}

// Fills the caller's int and returns that same pointer, so the call can be used inside an
// expression.
int32_t* ShotAxs::EditMesh(int32_t* out) const {
  *out = GetInt(*scene_, SCENE, SCENE_MEDIT);
  return out;
}

// The four tuning sizes are copied by offset from SCENE_FTUNE_TSIZE and PREF_FTUNE_TSIZE. Both
// stores must keep them as four consecutive attributes. FineTuneToPrefs is the exact reverse.
void ShotAxs::FineTuneFromPrefs() {
  SetInt(*scene_, GetInt(*prefs_, PREF_FTUNE_AUTO), SCENE, SCENE_FTUNE_AUTO);
  SetInt(*scene_, GetInt(*prefs_, PREF_FTUNE_KSPACE), SCENE, SCENE_FTUNE_KSPACE);
  for (int i = 0; i < 4; ++i)
    SetDouble(*scene_, GetDouble(*prefs_, PREF_FTUNE_TSIZE + i), SCENE, SCENE_FTUNE_TSIZE + i);
}

void ShotAxs::FineTuneToPrefs() {
  SetInt(*prefs_, GetInt(*scene_, SCENE, SCENE_FTUNE_AUTO), PREF_FTUNE_AUTO);
  SetInt(*prefs_, GetInt(*scene_, SCENE, SCENE_FTUNE_KSPACE), PREF_FTUNE_KSPACE);
  for (int i = 0; i < 4; ++i)
    SetDouble(*prefs_, GetDouble(*scene_, SCENE, SCENE_FTUNE_TSIZE + i), PREF_FTUNE_TSIZE + i);
}

// The new row goes at index n, the current count, so it is appended after the last row. A fresh
// unique id is stored in it, and n is returned as the new row's index.
int32_t ShotAxs::NewExtraPoint() {
  const int32_t n = scene_->GetCount(EXTRA);
  scene_->NewNodeTab(EXTRA, n);
  const UniqueId id = NewUniqueId();
  scene_->Set(DT_LONGID, &id, sizeof(id), EXTRA, n, kExtraUidAttr);
  return n;
}

// A count of 1 removes only the row at index.
void ShotAxs::DeleteExtraPoint(int32_t index) { scene_->Delete(1, EXTRA, index); }

// A non-zero scene value is absolute. Zero means unset, and the result then falls back to the
// preference's relative value times world_size. For example, 0.01 with a world size of 200 gives
// 2.0.
double ShotAxs::Persp(int index, double world_size) const {
  const double absolute = GetDouble(*scene_, SCENE, SCENE_PNEAR + index);
  if (absolute != 0.0) return absolute;  // a NaN is returned as it is, too
  return GetDouble(*prefs_, kPrefRelNearClip + index) * world_size;
}

double ShotAxs::PerspNear(double world_size) const { return Persp(0, world_size); }
double ShotAxs::PerspFar(double world_size) const { return Persp(1, world_size); }
double ShotAxs::PerspTrkSize(double world_size) const { return Persp(2, world_size); }
double ShotAxs::PerspKeySize(double world_size) const { return Persp(3, world_size); }
double ShotAxs::PerspCamSize(double world_size) const { return Persp(4, world_size); }
double ShotAxs::PerspObjSize(double world_size) const { return Persp(5, world_size); }
double ShotAxs::PerspLiteSize(double world_size) const { return Persp(6, world_size); }
double ShotAxs::PerspOrbit(double world_size) const { return Persp(7, world_size); }

// Zeroing the eight perspective values makes Persp treat all of them as relative. The vertex sizes
// come from the preferences, and the stereo values get fixed defaults.
void ShotAxs::SceneSettingsDefaults() {
  for (int i = 0; i < 8; ++i) SetDouble(*scene_, 0.0, SCENE, SCENE_PNEAR + i);
  SetDouble(*scene_, GetDouble(*prefs_, PREF_BIGVTXSIZ), SCENE, SCENE_BIGVTXSIZ);
  SetDouble(*scene_, GetDouble(*prefs_, kPrefSmallVertexSize), SCENE, kSmallVertexAttr);
  SetDouble(*scene_, 0.2, SCENE, SCENE_INTER_OCULAR);
  SetDouble(*scene_, 10.0, SCENE, SCENE_VERGE_DIST);
}

// Each flag bit selects one group independently of the others. A flags value of 0 changes nothing.
void ShotAxs::SceneSettingsFromPrefs(int flags) {
  if (flags & kSettingsPerspective) {
    // The eight perspective values and the big vertex size, in the same order in both.
    for (int i = 0; i <= SCENE_BIGVTXSIZ - SCENE_PNEAR; ++i)
      SetDouble(*scene_, GetDouble(*prefs_, PREF_PNEAR + i), SCENE, SCENE_PNEAR + i);
  }
  if (flags & kSettingsStereo) {
    SetDouble(*scene_, GetDouble(*prefs_, PREF_INTEROCULAR), SCENE, SCENE_INTER_OCULAR);
    SetDouble(*scene_, GetDouble(*prefs_, PREF_VERGEDIST), SCENE, SCENE_VERGE_DIST);
  }
  if (flags & kSettingsSmallVertex)
    SetDouble(*scene_, GetDouble(*prefs_, kPrefSmallVertexSize), SCENE, kSmallVertexAttr);
}

void ShotAxs::SceneSettingsToPrefs() {
  // With a world size of 0 an unset (relative) value stays 0: the preference stays relative.
  for (int i = 0; i < 8; ++i) SetDouble(*prefs_, Persp(i, 0.0), PREF_PNEAR + i);
  const double big = GetDouble(*scene_, SCENE, SCENE_BIGVTXSIZ);
  // A zero vertex size in the scene is replaced by 5.0 (big) or 1.0 (small), so these preferences
  // never receive 0. The stereo values are copied as they are.
  SetDouble(*prefs_, big != 0.0 ? big : 5.0, PREF_BIGVTXSIZ);
  const double small = GetDouble(*scene_, SCENE, kSmallVertexAttr);
  SetDouble(*prefs_, small != 0.0 ? small : 1.0, kPrefSmallVertexSize);
  SetDouble(*prefs_, GetDouble(*scene_, SCENE, SCENE_INTER_OCULAR), PREF_INTEROCULAR);
  SetDouble(*prefs_, GetDouble(*scene_, SCENE, SCENE_VERGE_DIST), PREF_VERGEDIST);
}

void ShotAxs::HoldDefaults() {
  const int32_t ints[] = {2, 1, 1, 6, 3, 0};  // mode, all, every, minimum length, far lap, combine
  // The six ints go into consecutive attributes starting at SCENE_HOLD_MODE, in the order given
  // above.
  for (int i = 0; i < 6; ++i) SetInt(*scene_, ints[i], SCENE, SCENE_HOLD_MODE + i);
  SetDouble(*scene_, 0.3, SCENE, SCENE_HOLD_FRAC);
}

void ShotAxs::SetGeoHDirection(int32_t direction) {
  // When the direction is unchanged, the call returns before any write. That makes no undo record
  // and calls no hook.
  if (GetInt(*scene_, SCENE, kGeoHDirectionAttr) == direction) return;
  SetInt(*scene_, direction, SCENE, kGeoHDirectionAttr);
  // The direction is stored before the hook runs, so each object's re-derivation sees the new
  // value. The hook is loaded once, so every object is handled by the same function. The hook is
  // called for object rows 0 to count-1.
  const GeoHDirectionHook hook = GetGeoHDirectionHook();
  if (!hook) return;
  const int32_t objects = scene_->GetCount(OBJECT);
  for (int32_t i = 0; i < objects; ++i) hook(*scene_, i, direction);
}

}  // namespace molt
