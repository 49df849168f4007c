// The load sequence: save prompt, reading the file aside, installing it, the upgrade steps,
// the file-reference check and the completion (messages, counters, rebuilt caches).
#include "scene/files/scene_load.h"

#include <algorithm>
#include <cstring>

#include "foundation/display_path.h"
#include "foundation/error_log.h"
#include "foundation/stopwatch.h"
#include "foundation/ui_services.h"
#include "scene/document/scene_document.h"
#include "scene/files/file_references.h"
#include "scene/files/save_prompt.h"
#include "scene/files/scene_release.h"
#include "scene/files/scene_upgrade.h"
#include "scene/files/ui_state.h"
#include "scene/files/uv_update.h"
#include "scene/scene_attr_numbers.h"
#include "scene/store_check.h"
#include "scene/store_values.h"
#include "scene/tree_file.h"
#include "shell/vu_cache.h"

namespace molt {
namespace {

constexpr int32_t kPrefNotifyUpdate = 178;
constexpr const char* kTitle = "Moltrave";

LastLoadedScene last_loaded;

void MaxIdIn(const NodeHdr* node, UniqueId* best) {
  if (!node) return;
  switch (node->Type()) {
    case DT_NOD: {
      const auto* table = static_cast<const NodeTab*>(node);
      for (int32_t i = 0; i < table->Count(); ++i) MaxIdIn(table->Slots()[i], best);
      return;
    }
    case DT_LIS: {
      const auto* list = static_cast<const ListHdr*>(node);
      if (list->Elem_Type() != DT_LONGID || list->Elem_Len() != 8) return;
      for (int32_t i = 0; i < list->Count(); ++i) {
        UniqueId id;
        std::memcpy(&id, list->Data() + int64_t{i} * 8, 8);
        if (id > *best && id <= kMaxPlausibleId) *best = id;
      }
      return;
    }
    case DT_LONGID: {
      const auto* datum = static_cast<const Datum*>(node);
      if (datum->Elem_Len() != 8) return;
      UniqueId id;
      std::memcpy(&id, datum->Payload(), 8);
      if (id > *best && id <= kMaxPlausibleId) *best = id;
      return;
    }
    default:
      return;
  }
}

double ReadRelease(const SceneDocument& doc) {
  if (doc.GetSafeType(SCENE) != DT_NOD || doc.GetCount(SCENE) < 14) return kOldestRelease;
  return SafeStoreDouble(doc, kOldestRelease, SCENE, SCENE_VERSION);
}

void WarnLaterRelease(int32_t code) {
  StringBuf text;
  text.Format("File is from a later version(%d) than your Moltrave %d,  success questionable.",
              code, kSceneReleaseCode);
  Ui().ShowMessage(text.Text(), kTitle, kMbOk | kMbIconWarning);
}

// The shape every scene has, whatever its release: a root of at least the ten oldest node
// kinds, each a table (the per-shot, per-spline and per-curve rows of kinds 7, 9 and 13
// excepted), whose rows are tables. A tree of another shape is a foreign or damaged file.
constexpr int32_t kOldestRootSlots = 10;
constexpr int32_t kKnownKinds = 16;

const char* SceneShapeError(const NodeTab& root) {
  if (root.Count() < kOldestRootSlots) return "the file holds no scene";
  for (int32_t kind = 0; kind < std::min(root.Count(), kKnownKinds); ++kind) {
    const NodeHdr* slot = root.Slots()[kind];
    if (!slot || slot->Type() != DT_NOD || dynamic_cast<const NodeTab*>(slot) == nullptr)
      return "the file holds no scene";
    if (kind == SCENE || kind == 7 || kind == SPLINK || kind == 13) continue;
    const auto* rows = static_cast<const NodeTab*>(slot);
    for (int32_t r = 0; r < rows->Count(); ++r) {
      const NodeHdr* row = rows->Slots()[r];
      if (!row || row->Type() != DT_NOD || dynamic_cast<const NodeTab*>(row) == nullptr)
        return "an item of the scene is damaged";
    }
  }
  return nullptr;
}

void ReportUnreadable(const char* path, const char* reason) {
  StringBuf text;
  text.Format("The scene file %s could not be read: %s", DisplayPath(path).Text(), reason);
  PostError(text.Text());
  Ui().ShowMessage(text.Text(), kTitle, kMbOk | kMbIconWarning);
}

void ReportUpgrade(SceneDocument& doc, int32_t code) {
  doc.shots().ClearKeySelection();
  StringBuf text;
  text.Format("File version updated from Moltrave %d to %d, please re-save.", code,
              kSceneReleaseCode);
  if (SafeStoreInt(doc.prefs(), 0, kPrefNotifyUpdate) != 0) {
    text.AppendText(" (See the Save/Export section of the preferences to disable this popup.)");
    Ui().ShowMessage(text.Text(), kTitle, kMbOk | kMbIconInformation);
  } else {
    PostError(text.Text());
  }
}

// Puts the read tree in place of the open scene; the undo history goes with the old scene.
void Install(SceneDocument& doc, NodeTab* tree, const char* path) {
  doc.UndoFlush();
  doc.Clear();
  doc.Root()->SwapSlots(tree);
  delete tree;
  doc.set_scene_path(path);
}

}  // namespace

UniqueId LargestIdInScene(const SceneDocument& doc) {
  UniqueId best = 0;
  MaxIdIn(doc.Root(), &best);
  return best;
}

LastLoadedScene LastLoaded() { return last_loaded; }

int LoadScene(SceneDocument& doc, const char* path, int keep_windows) {
  if (!AskSaveChanges(doc)) return kLoadCancelled;
  // The undo records of an open hold point into the tree a load would replace.
  if (!MOLT_CHECK_SOURCE_TEXT("undo", !doc.IsHolding(), "!holding")) return kLoadCancelled;
  (void)keep_windows;  // the floating windows belong to the shell, which closes them itself
  NodeTab* tree = path && *path ? ReadTreeFile(path) : nullptr;
  if (!tree) {
    ReportUnreadable(path ? path : "", TreeFileErrorText());
    return kLoadFailed;
  }
  if (const char* error = SceneShapeError(*tree)) {
    delete tree;
    ReportUnreadable(path, error);
    return kLoadFailed;
  }
  Install(doc, tree, path);
  doc.SuppressUndo();
  doc.trackers().MarkSelectionStale();
  doc.EndUndoSuppress();

  UpgradeContext context;
  context.release = ReadRelease(doc);
  context.code = ReleaseCode(context.release);
  context.path = path;
  if (context.release > kSceneRelease + 1e-9) WarnLaterRelease(context.code);

  doc.SuppressUndo();
  int32_t upgrades = UpgradeSceneAttributes(doc, context);
  upgrades += UpgradeSceneItems(doc, context);
  int32_t missing = 0;
  CheckFileReferences(doc, &missing);
  if (context.release < kUvScaleRelease - 1e-9) UpgradeUvCoordinates(doc);
  // New ids must stay above every id of the scene, whatever clock wrote them.
  RaiseLastUniqueId(SafeStoreId(doc, 0, SCENE, kSceneLastIdAttr));
  RaiseLastUniqueId(LargestIdInScene(doc));
  if (upgrades != 0) ReportUpgrade(doc, context.code);
  doc.EndUndoSuppress();

  last_loaded.release = context.release;
  last_loaded.scene_id = SafeStoreId(doc, 0, SCENE, kSceneUidAttr);
  doc.set_load_stamp(ReadPerformanceCounter());
  // The window and tool state the scene carries.
  if (ProgramVuCaches().Load(doc, &doc.prefs(), false)) LoadUiState(doc);
  doc.trackers().RebuildCache();
  doc.SyncActiveObject();
  doc.SetChanges(0);
  return kLoaded;
}

}  // namespace molt
