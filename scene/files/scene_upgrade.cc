// The scene-level upgrade steps: the root's node tables and the scene's own attributes, in
// the order of the releases that added them.
#include "scene/files/scene_upgrade.h"

#include "panels/view_layouts.h"
#include "scene/document/scene_document.h"
#include "scene/files/scene_release.h"
#include "scene/files/upgrade_steps.h"
#include "scene/scene_attr_numbers.h"
#include "scene/scene_attributes.h"
#include "shell/vu_cache.h"

namespace molt {
namespace {

constexpr int32_t kPrefUpgradeCodePage = 459;
constexpr int32_t kPrefScriptTable = 113;
constexpr int32_t kColorPerspAmbient = 298;
constexpr int32_t kColorShadow = 84;
constexpr int32_t kLayoutsBefore = 1508;  // releases before this get the installation layouts

// Runs the scene-level upgrade steps over one document, with its scene store, its preferences and
// the load's context; count_ counts the steps that ran.
class SceneSteps {
 public:
  SceneSteps(SceneDocument& doc, const UpgradeContext& context)
      : doc_(doc), s_(doc), p_(doc.prefs()), context_(context) {}

  int32_t Run();

 private:
  // Gives 0 when the scene slot is not a table, so every slot-count step then runs.
  int32_t Count() const { return s_.GetSafeType(SCENE) == DT_NOD ? s_.GetCount(SCENE) : 0; }
  void Int(int32_t a, int32_t v) { PutInt(s_, v, SCENE, a, -1); }
  void Double(int32_t a, double v) { PutDouble(s_, v, SCENE, a, -1); }
  void Text(int32_t a, const char* v) { PutText(s_, v, SCENE, a, -1); }
  void Table(int32_t a) { s_.NewNodeTab(SCENE, a); }
  int32_t PrefInt(int32_t n) const { return SafeStoreInt(p_, 0, n); }
  double PrefDouble(int32_t n) const { return SafeStoreDouble(p_, 0.0, n); }
  int32_t Color(int32_t entry) const { return SafeStoreInt(p_, 0, 0, entry); }
  // Counted step: runs the body when the scene table has at most `slots` slots.
  template <typename F>
  void Upto(int32_t slots, F body) {
    // The count is read afresh each time, so slots added by earlier steps count here; a scene
    // table of 30 slots skips Upto(26) but runs Upto(33).
    if (Count() > slots) return;
    body();
    ++count_;
  }
  void RootTables();
  void InstallationLayouts();
  void EarlySteps();
  void LayoutSteps();
  void LateSteps();

  SceneDocument& doc_;
  SceneStore& s_;
  const SceneStore& p_;
  const UpgradeContext& context_;
  int32_t count_ = 0;
};

void SceneSteps::RootTables() {
  // The root's slot count tells which node tables are missing. A root of 12 slots gets the three
  // tables of kinds 11 to 13 (counted once), PHASE and NOTE, which counts 3 steps; PREPSET is
  // skipped since 12 is above 10.
  const int32_t root = s_.GetCount();
  if (root <= 10) s_.NewNodeTab(PREPSET), ++count_;
  if (root <= 13) {
    for (int kind : {11, 12, 13}) s_.NewNodeTab(kind);
    ++count_;
  }
  if (root <= 14) s_.NewNodeTab(PHASE), ++count_;
  if (root <= 15) s_.NewNodeTab(NOTE), ++count_;
}

void SceneSteps::InstallationLayouts() {
  // LoadLayouts may change the view type, so it is read back into the document before the layouts
  // are written into the scene.
  int32_t view_type = doc_.view_type();
  LoadLayouts(&view_type, true);
  doc_.set_view_type(view_type);
  WriteLayoutsToScene(s_, ProgramLayouts(), view_type);
}

void SceneSteps::EarlySteps() {
  // Strings are converted from the preference's code page, or from 1252 when the preference is
  // absent.
  if (Count() <= 107) s_.ConvertStringsToUtf8(SafeStoreInt(p_, 1252, kPrefUpgradeCodePage));
  RootTables();
  Upto(12, [&] { Int(SCENE_MEDIT, -1); });
  Upto(13, [&] { Double(SCENE_VERSION, kOldestRelease); });
  // Depends on the release read from the file, not on the slot count, so every older scene is
  // stamped with the current release.
  if (context_.release < kSceneRelease) Double(SCENE_VERSION, kSceneRelease);
  Upto(22, [&] {
    // Scene attribute a takes preference a + 20.
    for (int32_t a = SCENE_PNEAR; a <= SCENE_BIGVTXSIZ; ++a) Double(a, PrefDouble(34 + a - 14));
  });
  Upto(26, [&] {
    Double(SCENE_SPINAL_WEIGHT, PrefDouble(48));
    Double(SCENE_SPINAL_DRAG, PrefDouble(49));
    Double(SCENE_SPINAL_DONE, PrefDouble(50));
    Int(SCENE_SPINAL_UPDALL, PrefInt(51));
  });
  Upto(33, [&] {
    Int(SCENE_HOLD_MODE, 2);
    Int(SCENE_HOLD_ALL, 1);
    Int(SCENE_HOLD_EVERY, 1);
    Int(SCENE_HOLD_MINLEN, 6);
    Int(SCENE_HOLD_FARLAP, 3);
    Int(SCENE_HOLD_COMBINE, 0);
    Double(SCENE_HOLD_FRAC, 0.3);
  });
  Upto(34, [&] { Table(SCENE_KEYSEL); });
  Upto(37, [&] {
    SetSceneInfo(s_, "");
    doc_.shots().StampSceneTime(1);
    doc_.shots().StampSceneTime(0);
  });
  Upto(38, [&] { Table(SCENE_ICONS); });
  Upto(39, [&] { Int(SCENE_SPLCHG, 0); });
}

void SceneSteps::LayoutSteps() {
  Upto(42, [&] {
    Table(SCENE_LAYINFO);
    Table(SCENE_PANEINFO);
    Text(SCENE_LIVEVIEW, "Quad");
  });
  // Runs whatever the slot count, so a larger table whose live view slot is not a string still
  // gets "Quad".
  if (s_.GetSafeType(SCENE, SCENE_LIVEVIEW) != DT_STR) {
    Text(SCENE_LIVEVIEW, "Quad");
  }
  // Pane info whose first entry lacks a string at slot 1 gets the installation layouts, counted as
  // a step.
  if (s_.GetSafeCount(SCENE, SCENE_PANEINFO) > 0 &&
      s_.GetSafeType(SCENE, SCENE_PANEINFO, 0) == DT_NOD &&
      s_.GetSafeType(SCENE, SCENE_PANEINFO, 0, 1) != DT_STR) {
    InstallationLayouts();
    ++count_;
  }
  // Scenes whose release code is below kLayoutsBefore get the installation layouts whatever their
  // slot count.
  if (context_.code < kLayoutsBefore) {
    InstallationLayouts();
    ++count_;
  }
  Upto(59, [&] {
    Int(SCENE_FTUNE_AUTO, PrefInt(54));
    Int(SCENE_FTUNE_KSPACE, PrefInt(55));
    // Each of these scene attributes takes the preference of the same number.
    for (int32_t a = SCENE_FTUNE_TSIZE; a <= SCENE_FTUNE_VSRCH; ++a) Double(a, PrefDouble(a));
  });
  Upto(61, [&] {
    Double(SCENE_INTER_OCULAR, PrefDouble(68));
    Double(SCENE_VERGE_DIST, PrefDouble(69));
  });
  Upto(62, [&] { Int(SCENE_RUNTEXTURE, 0); });
  Upto(65, [&] {
    NewIntList(s_, -1, SCENE, SCENE_SELMESH, -1);
    PutVector(s_, Vector{0, 1, 1}, SCENE, SCENE_TXTR_ALTWEAK, -1);
  });
  Upto(67, [&] {
    Int(SCENE_ANIMS, -1);
    Int(SCENE_ANIME, -1);
  });
  Upto(68, [&] { Table(SCENE_UATTR); });
  Upto(70, [&] {
    Table(kSceneRoomsAttr);
    Int(kSceneCurrentRoomAttr, -1);
    doc_.rooms().LoadFromPrefs(&p_);
    // A current room index past the end of the room list is reset to -1 before the rooms are
    // stored into the scene.
    if (doc_.rooms().current() >= doc_.rooms().Count()) doc_.rooms().set_current(-1);
    doc_.rooms().StoreInScene(s_);
  });
}

void SceneSteps::LateSteps() {
  Upto(72, [&] {
    // Both the scene's id and its last issued id get fresh unique ids.
    PutId(s_, NewUniqueId(), SCENE, kSceneUidAttr, -1);
    PutId(s_, NewUniqueId(), SCENE, kSceneLastIdAttr, -1);
  });
  Upto(74, [&] {
    Table(73);
    PutId(s_, 0, SCENE, 74, -1);
  });
  Upto(75, [&] { Int(kSceneOpenPanelAttr, 9); });
  Upto(76, [&] { Text(kSceneSolverLogAttr, ""); });
  Upto(77, [&] {
    Table(77);
    StringBuf text;
    if (p_.GetSafeType(kPrefScriptTable) == DT_NOD) {
      // String entries keep their index in the scene's table; entries that are not strings are
      // skipped and leave gaps.
      for (int32_t i = 0; i < p_.GetCount(kPrefScriptTable); ++i) {
        if (p_.GetSafeType(kPrefScriptTable, i) != DT_STR) continue;
        GetStoreText(p_, &text, kPrefScriptTable, i);
        SetStoreText(s_, text.Text(), SCENE, 77, i);
      }
    }
  });
  Upto(79, [&] {
    PutId(s_, 0, SCENE, 78, -1);
    Int(79, -1);
  });
  Upto(80, [&] { Int(80, 1); });
  Upto(81, [&] { Int(81, Color(kColorPerspAmbient)); });
  Upto(82, [&] { Int(82, 0); });
  Upto(85, [&] {
    Int(83, PrefInt(273));
    Double(84, PrefDouble(274));
    Int(85, PrefInt(275));
  });
  // Keyed on the flag in attribute 93 as well as the slot count: the group runs when the table is
  // shorter than 94 slots or the flag is 0, and setting the flag to 1 makes it run once.
  if (Count() < 94 || SafeStoreInt(s_, 0, SCENE, 93) == 0) {
    Double(86, PrefDouble(277));
    Double(87, PrefDouble(278));
    Double(88, PrefDouble(279));
    Int(89, PrefInt(280));
    Double(90, PrefDouble(281));
    Int(91, PrefInt(282));
    Int(92, PrefInt(283));
    Int(93, 1);
    ++count_;
  }
  Upto(95, [&] {
    Int(94, PrefInt(284));
    Int(95, PrefInt(81));
  });
  Upto(96, [&] { Int(96, -1); });
  Upto(97, [&] {
    Table(kSceneVuCachesAttr);
    // The caches are loaded and then saved back into the preferences, which is why the const
    // preference store is cast to writable here.
    ProgramVuCaches().Load(s_, &p_, true);
    ProgramVuCaches().Save(s_, const_cast<SceneStore*>(&p_), 0);
  });
  Upto(98, [&] { Int(kSceneCurrentFrameAttr, -1); });
  Upto(101, [&] { Int(101, Color(kColorShadow)); });
  Upto(102, [&] { Int(102, PrefInt(374)); });
  Upto(105, [&] {
    Int(103, PrefInt(375));
    Double(104, PrefDouble(376));
    Int(105, PrefInt(377));
  });
  // The path being loaded is recorded as the scene's path.
  Upto(106, [&] { Text(kScenePathAttr, context_.path); });
  Upto(107, [&] { Int(107, 1); });
  Upto(108, [&] { Double(108, PrefDouble(491)); });
  Upto(109, [&] { Int(109, PrefInt(492)); });
  // Runs after the Upto(70) step, so for these old releases the built-in rooms replace any rooms
  // taken from the preferences, with the first one current.
  if (context_.code < kLayoutsBefore) {
    doc_.rooms().LoadBuiltIn();
    doc_.rooms().set_current(0);
    doc_.rooms().StoreInScene(s_);
  }
}

// The order matters: root tables and early attributes come first, and later steps such as the
// rooms test slot counts that earlier steps may have raised.
int32_t SceneSteps::Run() {
  // A tree whose scene slot is not a table (a damaged or foreign file) gets one, so that the
  // steps below have somewhere to write.
  if (s_.GetCount() < 1 || s_.GetSafeType(SCENE) != DT_NOD) s_.NewNodeTab(SCENE);
  EarlySteps();
  LayoutSteps();
  LateSteps();
  return count_;
}

}  // namespace

int32_t UpgradeSceneAttributes(SceneDocument& doc, const UpgradeContext& context) {
  return SceneSteps(doc, context).Run();
}

}  // namespace molt
