// A new scene: the document's store replaced by an empty scene with its defaults (many taken
// from the preferences at this moment), the first camera "Camera01" on a new shot, and the
// layouts, rooms and window settings of the new scene. Nothing here is undoable: the undo
// history is discarded and every record made on the way is dropped at once.
#include "panels/view_layouts.h"
#include "scene/document/scene_document.h"
#include "scene/scene_attr_numbers.h"
#include "scene/scene_attributes.h"
#include "scene/store_check.h"
#include "scene/store_text.h"
#include "scene/store_values.h"
#include "shell/vu_cache.h"

namespace molt {
namespace {

constexpr double kReleaseVersion = 2023.04;
constexpr int32_t kSceneUidAttr = 71;
constexpr int32_t kLastIdAttr = 72;
constexpr int32_t kOpenPanelAttr = 75;
constexpr int32_t kPrefScriptTable = 113;  // copied into scene attribute 77
// Colour-list entries the scene copies.
constexpr int32_t kColorPerspAmbient = 298;
constexpr int32_t kColorShadow = 84;

}  // namespace

int32_t SceneDocument::NewScene() {
  // Refused, with nothing changed, while an operation's undo hold is open: its records point
  // into the tree this would replace.
  if (!UNDO_CHECK_TEXT(!IsHolding(), "!holding")) return -1;
  if (!UNDO_CHECK_TEXT(Pending().Count() == 0, "pending.Count() == 0")) return -1;
  UndoFlush();
  SuppressUndo();
  active_object_ = current_frame_ = active_shot_ = 0;
  Clear();
  for (int kind = 0; kind < 16; ++kind) NewNodeTab(kind);

  SceneStore& s = *this;
  const SceneStore& p = *prefs_;
  auto set_int = [&](int32_t a, int32_t v) { SetStoreInt(s, v, SCENE, a); };
  auto set_double = [&](int32_t a, double v) { SetStoreDouble(s, v, SCENE, a); };
  auto set_text = [&](int32_t a, const char* v) { SetStoreText(s, v, SCENE, a); };
  auto pref_int = [&](int32_t n) { return SafeStoreInt(p, 0, n); };
  auto pref_double = [&](int32_t n) { return SafeStoreDouble(p, 0.0, n); };
  auto table = [&](int32_t a) { NewNodeTab(SCENE, a); };

  SetStoreId(s, NewUniqueId(), SCENE, kSceneUidAttr);
  set_int(SCENE_NEXT_TRACKER, 1);
  set_int(SCENE_ONLYSEL, 0);
  set_int(SCENE_SELECTEDKIND, -1);
  set_int(SCENE_SELECTEDTHING, -1);
  set_int(SCENE_AXES, pref_int(4));
  set_int(SCENE_ACTOBJ, 0);
  set_int(SCENE_CAMVUTYPE, 0);
  set_text(SCENE_EXPFIL, "");
  set_text(SCENE_EXPTYPE, "");
  set_int(SCENE_SELSPLINE, -1);
  set_int(SCENE_CONSTRAIN, pref_int(17));
  set_int(SCENE_MEDIT, -1);
  set_double(SCENE_VERSION, kReleaseVersion);
  set_double(SCENE_SPINAL_WEIGHT, pref_double(48));
  set_double(SCENE_SPINAL_DRAG, pref_double(49));
  set_double(SCENE_SPINAL_DONE, pref_double(50));
  set_int(SCENE_SPINAL_UPDALL, pref_int(51));
  shot_axs_.HoldDefaults();
  table(SCENE_KEYSEL);
  SetSceneInfo(s, "");
  shot_axs_.StampSceneTime(1);
  shot_axs_.StampSceneTime(0);
  table(SCENE_ICONS);
  set_int(SCENE_SPLCHG, 0);
  table(SCENE_LAYINFO);
  table(SCENE_PANEINFO);
  set_text(SCENE_LIVEVIEW, "Quad");
  set_int(SCENE_RUNTEXTURE, 0);
  set_int(SCENE_ANIMS, -1);
  set_int(SCENE_ANIME, -1);
  table(SCENE_UATTR);
  table(kSceneRoomsAttr);
  set_int(kSceneCurrentRoomAttr, -1);
  SetStoreId(s, LastUniqueId(), SCENE, kLastIdAttr);
  table(73);  // selected phases
  SetStoreId(s, 0, SCENE, 74);  // no root phase
  set_int(kOpenPanelAttr, 9);
  set_text(76, "");
  table(77);
  if (p.GetSafeType(kPrefScriptTable) == DT_NOD) {
    StringBuf text;
    for (int32_t i = 0; i < p.GetCount(kPrefScriptTable); ++i) {
      GetStoreText(p, &text, kPrefScriptTable, i);
      SetStoreText(s, text.Text(), SCENE, 77, i);
    }
  }
  SetStoreId(s, 0, SCENE, 78);
  set_int(79, -1);
  set_int(80, 1);
  set_int(81, SafeStoreInt(p, 0, 0, kColorPerspAmbient));
  set_int(96, -1);  // mesh de-duplication: the preference decides
  set_int(82, 0);
  set_int(83, pref_int(273));
  set_double(84, pref_double(274));
  set_int(85, pref_int(275));
  set_double(86, pref_double(277));
  set_double(87, pref_double(278));
  set_double(88, pref_double(279));
  set_int(89, pref_int(280));
  set_double(90, pref_double(281));
  set_int(91, pref_int(282));
  set_int(92, pref_int(283));
  set_int(93, 1);
  set_int(94, pref_int(284));
  set_int(95, pref_int(81));
  table(kSceneVuCachesAttr);
  set_int(98, -1);  // current frame not yet stored
  set_int(101, SafeStoreInt(p, 0, 0, kColorShadow));
  set_int(102, pref_int(374));
  set_int(103, pref_int(375));
  set_double(104, pref_double(376));
  set_int(105, pref_int(377));
  set_text(106, "");
  set_int(107, 1);
  set_int(109, pref_int(492));
  rooms_.LoadFromPrefs(prefs_);
  rooms_.StoreInScene(s);
  NodeHdr* root0 = Root()->Count() > 0 ? Root()->Slots()[0] : nullptr;
  SCENE_CHECK_TEXT(root0 && root0->Type() == DT_NOD, "np && np->Type() == DT_NOD");
  NewStoreList(s, DT_INT, int32_t{-1}, SCENE, SCENE_SELMESH);
  SetStoreVector(s, Vector{0, 1, 1}, SCENE, SCENE_TXTR_ALTWEAK);
  shot_axs_.SceneSettingsFromPrefs(kSettingsAll);
  shot_axs_.FineTuneFromPrefs();

  const int32_t camera = obj_axs_.NewCamera();

  LoadLayouts(&view_type_, false);
  view_type_ = 0;
  StoreLayoutsInScene(0);

  const StringBuf room = rooms_.CurrentName();
  rooms_.LoadFromPrefs(prefs_);
  int32_t current = rooms_.FindByName(room.Text());
  if (current < 0) current = rooms_.FindByPanel(current_panel_);
  if (current < 0) current = 0;
  rooms_.set_current(current);
  rooms_.StoreInScene(s);

  ProgramVuCaches().Load(s, prefs_, true);
  ProgramVuCaches().Save(s, prefs_, 0);

  EndUndoSuppress();
  shot_runtimes_.Rebuild(*this);
  trk_axs_.SyncCache();
  return camera;
}

}  // namespace molt
