/*
 * Creates the right eye of a stereo pair from an existing left shot. AddStereoShot takes the right
 * footage from the given name or from a file chooser, and checks its frame count with a reader. It
 * then makes a new camera and replaces that camera's shot with a clone of the left shot, while
 * keeping the new shot's own roto splines. Camera names, colour, stereo marks, the frame count and
 * a common end frame are written next, and finally the new camera's path and field of view are
 * interpolated.
 */
#include "imaging/setup/stereo_shot.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "foundation/ui_services.h"
#include "imaging/readers/reader_cache.h"
#include "imaging/setup/read_footage.h"
#include "imaging/shot_queries.h"
#include "scene/datum_types.h"
#include "scene/document/scene_document.h"
#include "scene/node_tree.h"
#include "scene/object_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_text.h"
#include "scene/store_values.h"
#include "scene/unique_id.h"
#include "tracking/trk_axs.h"

namespace molt {

namespace {

constexpr int32_t kRightCameraColour = 19;  // colour-table entry

// Interlace modes 1 and 2 give two fields per frame; every other mode gives one.
int32_t FieldsPerFrame(const SceneStore& scene, int32_t shot) {
  const int32_t mode = SafeStoreInt(scene, 0, SHOT, shot, SHOT_INTLC);
  return mode == 1 || mode == 2 ? 2 : 1;
}

// Negative camera ids are skipped, and snprintf cuts names longer than 31 characters.
void NameCamera(SceneDocument& doc, int32_t camera, const char* format, int32_t number) {
  if (camera < 0) return;
  char text[32];
  std::snprintf(text, sizeof text, format, number);
  SetStoreText(doc, text, OBJECT, camera, OBJ_NAME);
}

}  // namespace

int32_t AddStereoShot(SceneDocument& doc, int32_t left, int32_t* right, StringBuf* name) {
  *right = -1;
  StringBuf file;
  if (name && !name->Empty()) {
    SetStoreInt(doc, 1, SHOT, left, SHOT_STEREO);
    file = *name;
  } else {
    // Without a name, the left shot must already be marked 1, the left eye; a cancelled chooser
    // returns -1.
    if (SafeStoreInt(doc, 0, SHOT, left, SHOT_STEREO) != 1) return -1;
    if (SetShotImageFile(doc, doc.shot_runtimes(), -1, &file, true) == 0) return -1;
  }
  // The reader is opened only for its frame count and released at once.
  Reader* reader = AcquireReader(file);
  if (!reader) return -1;
  const int32_t frames_right = reader->FrameCount();
  ReleaseReader(reader);
  const int32_t frames_left = SafeStoreInt(doc, 0, SHOT, left, SHOT_FRAMECNT);
  // Counts one apart pass without a question; a larger gap asks, and any answer but OK returns -1
  // before a camera is created.
  if (std::abs(frames_left - frames_right) > 1) {
    char question[160];
    std::snprintf(question, sizeof question, "Stereo frame counts are L:%d, R:%d. Will use %d.", frames_left,
                  frames_right, std::min(frames_left, frames_right));
    if (Ui().ShowMessage(question, "Moltrave", kMbOkCancel | kMbIconQuestion) != kIdOk) return -1;
  }
  const int32_t camera = doc.objects().NewCamera();
  doc.trackers().SyncCache();
  // The new shot's id is read from the new camera after NewCamera and the tracker cache sync; both
  // it and the left shot must exist.
  const int32_t s = SafeStoreInt(doc, -1, OBJECT, camera, OBJ_SHOT);
  if (s < 0 || !doc.NodeAt(SHOT, s) || !doc.NodeAt(SHOT, left)) return -1;
  // The right eye copies every setting of the left one but keeps its own roto splines.
  NodeHdr* splines = doc.NodeAt(SHOT, s, SHOT_SPLINES);
  // The splines are cloned before the whole shot node is overwritten by the left clone, and they
  // are put back afterwards.
  NodeHdr* own_splines = splines ? splines->Clone() : nullptr;
  doc.PutNode(doc.NodeAt(SHOT, left)->Clone(), SHOT, s);
  if (own_splines) doc.PutNode(own_splines, SHOT, s, SHOT_SPLINES);
  // A fresh unique id keeps the copied shot from carrying the left shot's id.
  SetStoreId(doc, NewUniqueId(), SHOT, s, kShotUidAttr);
  NameCamera(doc, CameraOfShot(doc, left), "LeftCam%02d", left + 1);
  NameCamera(doc, camera, "RightCam%02d", left + 1);
  SetStoreInt(doc, SafeStoreInt(doc.prefs(), 0, 0, kRightCameraColour), OBJECT, camera, OBJ_COLOR);
  SetStoreText(doc, file.Text(), SHOT, s, SHOT_NAME);
  SetStoreInt(doc, 2, SHOT, s, SHOT_STEREO);
  SetStoreInt(doc, frames_right, SHOT, s, SHOT_FRAMECNT);
  // Example: a left end of 4 with 6 right frames at one field each gives min(4, 5) = 4, written to
  // both shots.
  const int32_t end = std::min(SafeStoreInt(doc, 0, SHOT, left, SHOT_END), frames_right * FieldsPerFrame(doc, s) - 1);
  SetStoreInt(doc, end, SHOT, left, SHOT_END);
  SetStoreInt(doc, end, SHOT, s, SHOT_END);
  doc.objects().InterpolatePath(camera, 1, 1);
  doc.objects().InterpolateFov(camera, 1);
  if (name) *name = file;
  *right = s;
  return 1;
}

}  // namespace molt
