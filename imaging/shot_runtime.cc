/*
 * Keeps the shot runtimes in step with the scene's shot rows and works out the displayed
 * frame-number base. Rebuild matches each shot to an existing runtime by unique id and makes new
 * ones through the installed factory. It then deletes whatever was not taken. The factory pointer
 * and the program-wide frame-number base are atomics, so they can be set on one thread and read on
 * another.
 */
#include "imaging/shot_runtime.h"

#include <atomic>

#include "foundation/check.h"
#include "scene/pref_numbers.h"
#include "scene/pref_store.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"

namespace molt {
namespace {

std::atomic<ShotRuntimeFactory> runtime_factory{nullptr};
std::atomic<int32_t> frame_number_base{0};

std::unique_ptr<ShotRuntime> MakeRuntime(const SceneStore& scene, int shot, UniqueId uid) {
  // Without an installed factory the shot gets a plain runtime that carries only its id.
  if (ShotRuntimeFactory factory = runtime_factory.load()) return factory(scene, shot, uid);
  return std::make_unique<ShotRuntime>(uid);
}

}  // namespace

void SetShotRuntimeFactory(ShotRuntimeFactory factory) { runtime_factory.store(factory); }

void ShotRuntimeTable::Rebuild(const SceneStore& scene) {
  // A scene without a SHOT node table counts as having no shots, so every runtime is deleted.
  const int32_t shots = scene.GetSafeType(SHOT) == DT_NOD ? scene.GetCount(SHOT) : 0;
  Tab<ShotRuntime*> next;
  next.Reserve(shots);
  for (int32_t s = 0; s < shots; ++s) {
    const UniqueId uid = SafeStoreId(scene, 0, SHOT, s, kShotUidAttr);
    ShotRuntime* found = nullptr;
    // The search is linear for each shot, so the whole rebuild takes shots x runtimes steps.
    for (int32_t i = 0; i < runtimes_.Count(); ++i) {
      if (runtimes_[i] && runtimes_[i]->uid() == uid) {
        found = runtimes_[i];
        runtimes_[i] = nullptr;  // taken: a duplicate id gets a runtime of its own
        break;
      }
    }
    // The table takes ownership of a new runtime as a raw pointer.
    next.Append(found ? found : MakeRuntime(scene, s, uid).release());
  }
  // Only runtimes left untaken are still in the old table, since taken slots were set to null;
  // deleting null does nothing.
  Clear();
  runtimes_ = std::move(next);
}

void ShotRuntimeTable::Clear() {
  for (ShotRuntime* runtime : runtimes_) delete runtime;
  runtimes_.Clear();
}

ShotRuntime* ShotRuntimeTable::At(int shot) const {
  const int32_t count = runtimes_.Count();
  // The unsigned cast turns a negative index into a huge one, so one comparison rejects both ends.
  if (!MOLT_CHECK((unsigned int)shot < (unsigned int)count)) return nullptr;
  return runtimes_[shot];
}

int32_t ShotRuntimeTable::Width(int shot) const {
  const ShotRuntime* runtime = At(shot);
  return runtime ? runtime->Width() : ShotRuntime::kDefaultWidth;
}

int32_t ShotRuntimeTable::Height(int shot) const {
  const ShotRuntime* runtime = At(shot);
  return runtime ? runtime->Height() : ShotRuntime::kDefaultHeight;
}

int32_t FrameNumberBase(const SceneStore& scene, const ShotRuntimeTable& runtimes, int shot) {
  // With frame matching on, the base comes from the footage's first file number, or 0 if there is
  // no runtime. Otherwise it comes from the preference.
  if (SafeStoreInt(scene, 0, SHOT, shot, kShotMatchFramesAttr)) {
    const ShotRuntime* runtime =
        shot >= 0 && shot < runtimes.Count() ? runtimes.At(shot) : nullptr;
    return runtime ? runtime->FirstFileNumber() : 0;
  }
  return PrefInt(PREF_STARTFRM);
}

void UseFrameNumberBase(const SceneStore& scene, const ShotRuntimeTable& runtimes, int shot) {
  // Shot-specific values are copied into the shared base, which ProgramFrameNumberBase reads
  // without the scene.
  frame_number_base.store(FrameNumberBase(scene, runtimes, shot));
}

int32_t ProgramFrameNumberBase() { return frame_number_base.load(); }

}  // namespace molt
