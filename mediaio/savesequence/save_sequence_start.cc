// Start of Save Sequence as the dialog runs it: checks, stored settings, a prepset applied
// for the run only.
#include "imaging/setup/prep_sets.h"
#include "imaging/shot_runtime.h"
#include "mediaio/savesequence/save_sequence.h"
#include "preprocess/prep_defaults.h"

namespace molt {

SaveSeqResult RunSaveSequence(SceneStore& scene, ShotRuntimeTable& runtimes, SaveSeqSettings& s,
                              SaveSeqProgress& progress, std::string* message) {
  *message = CheckSaveSequence(&s);
  if (!message->empty()) return {};
  StoreSaveSeqSettings(scene, s);
  if (scene.IsHolding()) return {};
  const int32_t shot = s.spec.shotIndex;
  scene.UndoBegin();
  PrepSets sets(scene, runtimes);
  const int32_t preset = s.prepsetName.Empty() ? -1 : sets.FindPrepSetByName(shot, s.prepsetName.Text(), -1);
  const bool apply = preset >= 0 && sets.ActivePrepSet(shot) != preset;
  if (apply) {
    sets.ApplyPrepSet(shot, preset);
    sets.SetActivePrepSet(shot, preset);
    RegenAspect(scene, runtimes, shot, 0);
    runtimes.ReopenShot(shot);
    runtimes.FrameSize(shot, &s.spec.width, &s.spec.height);
    s.spec.pixelAspect = runtimes.PixelAspect(shot);
  }
  SaveSeqResult result = SaveSequenceRun(scene, runtimes, s, progress);
  scene.UndoCancel();  // the prepset was for this run only
  if (apply) runtimes.ReopenShot(shot);
  return result;
}

}  // namespace molt
