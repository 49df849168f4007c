/*
 * Clears solved results so that a solve can start again. ResetSolution empties the solver log
 * unless frames are kept, then runs ResetObject over every object row and ResetTracker over every
 * tracker row, all inside the caller's undo hold. An object is skipped when its solve mode is
 * disabled or mocap, and in user mode also when it refines. Otherwise its path history is cleared
 * or emptied, the field-of-view history of its camera is cleared, its scene error is zeroed and,
 * for cameras, the lens is reset. A tracker is skipped when its object is disabled, or refines in
 * user mode; otherwise its solved position, solved flag, error and individual path are removed.
 */
#include "scene/files/solution_reset.h"

#include <algorithm>

#include "foundation/ui_services.h"
#include "lens/lens_params.h"
#include "scene/document/scene_document.h"
#include "scene/files/scene_release.h"
#include "scene/item_attr_numbers.h"
#include "scene/object_attr_numbers.h"
#include "scene/objects/obj_internal.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_text.h"
#include "scene/store_values.h"
#include "tracking/tracker_attrs.h"

namespace molt {
namespace {

// Values of OBJ_SOLVEMD tested below; OBJ_SOLVEMD values not listed here count as ordinary solve
// modes, so those objects are reset.
constexpr int32_t kModeRefine = 1, kModeRefTripod = 3, kModeDisabled = 7, kModeMocap = 9;
constexpr int32_t kLensKindAttr = 138, kLensParamsAttr = 140;

// A missing solve mode reads as 0, the fallback passed to SafeStoreInt, which is none of the modes
// above, so such an object is reset.
int32_t SolveMode(const SceneDocument& doc, int32_t object) {
  return SafeStoreInt(doc, 0, OBJECT, object, OBJ_SOLVEMD);
}
bool Untouched(int32_t mode) { return mode == kModeDisabled || mode == kModeMocap; }
bool Refining(int32_t mode) { return mode == kModeRefine || mode == kModeRefTripod; }

// Writes one empty key per frame of the object's shot, from max(start, 0) to end inclusive,
// instead of removing the list. A shot ending at frame 3 gives four entries. The start is clamped
// so a negative start never writes a negative index.
void EmptyPathOverShot(SceneDocument& doc, int32_t object) {
  const int32_t shot = SafeStoreInt(doc, 0, OBJECT, object, OBJ_SHOT);
  const int32_t start = SafeStoreInt(doc, 0, SHOT, shot, SHOT_START);
  const int32_t end = SafeStoreInt(doc, 0, SHOT, shot, SHOT_END);
  HexKey empty;
  empty.keytypes = LinearKeyMask(doc.prefs());
  for (int32_t f = std::max(start, 0); f <= end; ++f)
    doc.Set(DT_HEXKEY, &empty, sizeof(empty), OBJECT, object, OBJ_PATHHIST, f);
}

void ResetObject(SceneDocument& doc, int32_t i, int mode) {
  const int32_t sm = SolveMode(doc, i);
  if (Untouched(sm)) return;
  // Returns before anything is changed, so a refining object keeps its path, error and lens, and
  // the user is told why.
  if (mode == kResetUser && Refining(sm)) {
    Ui().ShowMessage(
        "Cameras/Objects in Refine mode are not reset,\ryou must restore the main "
        "mode and reset again.",
        "Moltrave", kMbOk | kMbIconInformation);
    return;
  }
  // The path history is touched only when it has entries. In keep-frames mode existing keys are
  // overwritten with empty ones rather than removed.
  if (doc.GetSafeCount(OBJECT, i, OBJ_PATHHIST) > 0) {
    if (mode == kResetKeepFrames)
      EmptyPathOverShot(doc, i);
    else
      doc.objects().ClearPathHist(i);
  }
  const int32_t camera = doc.objects().CameraOf(i);
  // A camera in lens mode 0 has its field-of-view history cleared even when it is disabled or in
  // mocap mode.
  if (camera >= 0 && (!Untouched(SolveMode(doc, camera)) ||
                      SafeStoreInt(doc, 0, OBJECT, camera, OBJ_LENSMODE) == 0))
    doc.objects().ClearFovHist(camera);
  SetStoreDouble(doc, 0.0, OBJECT, i, OBJ_SCNERR);
  if (!doc.objects().IsCamera(i)) return;
  if (mode == kResetUser) {
    doc.objects().ResetClassicLens(i, SafeStoreInt(doc, 0, OBJECT, i, OBJ_CALCLD));
    doc.objects().InitLensParams(i, 3);
  } else {
    const auto kind = static_cast<uint32_t>(SafeStoreInt(doc, 1, OBJECT, i, kLensKindAttr));
    ResetLensParams(doc, kind, OBJECT, i, kLensParamsAttr, kLensResetCalculated);
  }
}

void ResetTracker(SceneDocument& doc, int32_t t, int mode) {
  const int32_t object = SafeStoreInt(doc, -1, TRACKER, t, TRACKER_OBJ);
  // A tracker whose object index is negative or past the last object row gets mode 0, so it is
  // reset rather than skipped. A mocap object's trackers are also reset.
  const int32_t c = object >= 0 && object < RowCount(doc, OBJECT) ? SolveMode(doc, object) : 0;
  if (c == kModeDisabled || (mode == kResetUser && Refining(c))) return;
  SetStoreVector(doc, Vector{0, 0, 0}, TRACKER, t, TRACKER_SOLVE);
  SetStoreInt(doc, 0, TRACKER, t, TRACKER_ISSOLVED);
  SetStoreDouble(doc, 0.0, TRACKER, t, TRACKER_ERR);
  const int32_t path = doc.GetSafeCount(TRACKER, t, TRACKER_INDPATH);
  // Removes every entry of the individual path, starting at index 0.
  if (path > 0) doc.Delete(path, TRACKER, t, TRACKER_INDPATH, 0);
}

}  // namespace

void ResetSolution(SceneDocument& doc, int mode) {
  // Keep-frames mode leaves the solver log as it is. The tests rely on this.
  if (mode != kResetKeepFrames) SetStoreText(doc, "", SCENE, kSceneSolverLogAttr);
  for (int32_t i = 0; i < RowCount(doc, OBJECT); ++i) ResetObject(doc, i, mode);
  for (int32_t t = 0; t < RowCount(doc, TRACKER); ++t) ResetTracker(doc, t, mode);
}

}  // namespace molt
