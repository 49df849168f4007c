/*
 * Lets the user pick or clear a shot's separate alpha sequence. It writes the name and the
 * keep-alpha flag in one undo unit and reopens the shot afterwards.
 */
#include "imaging/setup/separate_alpha.h"

#include <string>

#include "foundation/ui_services.h"
#include "imaging/shot_queries.h"
#include "imaging/shot_runtime.h"
#include "imaging/shots/shot_reads.h"
#include "scene/datum_types.h"
#include "scene/item_attr_numbers.h"
#include "scene/object_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_text.h"
#include "scene/store_values.h"

namespace molt {

namespace {

// The shot's roto is only its default spline. (The default spline of a new shot is its
// full-frame rectangle; a shot whose single spline was reshaped is not told apart here.)
bool OnlyDefaultSpline(const SceneStore& scene, int32_t shot) {
  // The shot counts as default when its spline list holds exactly one entry.
  return ShotReads(const_cast<SceneStore&>(scene), shot).Count(SHOT_SPLINES) == 1;
}

}  // namespace

bool ChooseSeparateAlpha(SceneStore& scene, ShotRuntimeTable& runtimes, int32_t shot) {
  ShotReads reads(scene, shot);
  const StringBuf current = reads.Text(kShotAlphaNameAttr);
  FileChoice choice;
  choice.title = "Select Alpha Image Sequence";
  choice.filter.assign("Image Files\0*.*\0", sizeof("Image Files\0*.*\0"));
  choice.path = current.Text();
  if (Ui().ChooseFile(choice)) {
    // No stays the answer when the question is not asked, so the binary-matte settings are written
    // only on an explicit Yes.
    int32_t answer = kIdNo;
    if (OnlyDefaultSpline(scene, shot)) {
      answer = Ui().ShowMessage(
          "Configure for camera auto-tracking with a binary matte by ignoring the default spline, then setting the shot alpha levels to 2 and the camera's alpha value to 255 (1.0)?",
          "Moltrave", kMbYesNoCancel | kMbIconQuestion);
      if (answer == kIdCancel) return false;
    }
    scene.UndoBegin();
    SetStoreText(scene, choice.path.c_str(), SHOT, shot, kShotAlphaNameAttr);
    SetStoreInt(scene, 1, SHOT, shot, SHOT_KEEPALPHA);
    if (answer == kIdYes) {
      SetStoreInt(scene, 2, SHOT, shot, SHOT_ALFLEV);
      // The camera's alpha is set only when the shot has a camera.
      if (const int32_t camera = CameraOfShot(scene, shot); camera >= 0)
        SetStoreDouble(scene, 1.0, OBJECT, camera, OBJ_ALFVAL);
      int32_t spline = -1;
      // The first spline index is checked against the spline count before that spline is marked as
      // ignored.
      if (reads.Element(SHOT_SPLINES, 0, DT_INT, &spline, 4) && spline >= 0 && spline < scene.GetCount(SPLINE))
        SetStoreInt(scene, 1, SPLINE, spline, SPLINE_IGNORE);
    }
    scene.UndoAccept("Set separate alpha sequence");
  } else {
    // Cancelling the chooser when no alpha is set returns false without asking anything.
    if (current.Empty()) return false;
    if (Ui().ShowMessage("Remove the existing separate alpha sequence?", "Moltrave", kMbYesNo | kMbIconQuestion) !=
        kIdYes)
      return false;
    scene.UndoBegin();
    SetStoreText(scene, "", SHOT, shot, kShotAlphaNameAttr);
    SetStoreInt(scene, 0, SHOT, shot, SHOT_KEEPALPHA);
    scene.UndoAccept("Clear separate alpha sequence");
  }
  // Reached only after one of the two undo units has been accepted.
  runtimes.ReopenShot(shot);
  return true;
}

}  // namespace molt
