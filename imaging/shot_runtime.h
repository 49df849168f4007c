// The per-shot runtime records of the scene document: one per shot, in shot order, kept
// matched to the shots by their unique ids (shot attribute 105) so that a shot keeps its
// runtime while other shots come and go, and undo and redo of shot creation and deletion
// bring the table back in step.
//
// A runtime is what a shot needs besides its attributes: its reader, frame fetcher and frame
// cache. Until frame supply exists a runtime knows no reader, so a shot's frame size is the
// default 1920 by 1080 and its files have no first number; the frame-supply code replaces the
// runtimes through the factory below.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/tab.h"
#include "scene/scene_store.h"
#include "scene/unique_id.h"

namespace molt {

class ShotRuntime {
 public:
  // The frame size of a shot without a reader or without a frame to measure.
  static constexpr int32_t kDefaultWidth = 1920;
  static constexpr int32_t kDefaultHeight = 1080;

  explicit ShotRuntime(UniqueId uid) : uid_(uid) {}
  virtual ~ShotRuntime() = default;
  ShotRuntime(const ShotRuntime&) = delete;
  ShotRuntime& operator=(const ShotRuntime&) = delete;

  UniqueId uid() const { return uid_; }
  // The shot's image size in pixels.
  virtual int32_t Width() const { return kDefaultWidth; }
  virtual int32_t Height() const { return kDefaultHeight; }
  // The number of the shot's first footage file (0 when it has none).
  virtual int32_t FirstFileNumber() const { return 0; }

 private:
  UniqueId uid_;
};

// Makes the runtime of a shot (row `shot` of the scene); the frame supply installs its own.
using ShotRuntimeFactory = std::unique_ptr<ShotRuntime> (*)(const SceneStore& scene, int shot,
                                                             UniqueId uid);
void SetShotRuntimeFactory(ShotRuntimeFactory factory);

class ShotRuntimeTable {
 public:
  ShotRuntimeTable() = default;
  ~ShotRuntimeTable() { Clear(); }
  ShotRuntimeTable(const ShotRuntimeTable&) = delete;
  ShotRuntimeTable& operator=(const ShotRuntimeTable&) = delete;

  // Re-matches the runtimes to the scene's shots by unique id: a shot whose id had a runtime
  // keeps it (moved to the shot's place), a new shot gets a new one, runtimes of shots that
  // are gone are deleted.
  void Rebuild(const SceneStore& scene);
  // Deletes every runtime; the next Rebuild makes them again.
  void Clear();

  int32_t Count() const { return runtimes_.Count(); }
  // The runtime of a shot; an index outside the table is a failed check and gives null.
  ShotRuntime* At(int shot) const;

  // The shot's image size: its runtime's, or the default for a shot without one.
  int32_t Width(int shot) const;
  int32_t Height(int shot) const;

 private:
  Tab<ShotRuntime*> runtimes_;  // owned
};

// The number shown for a shot's first frame: the first footage file's number when the shot
// numbers its frames as its files do (shot attribute 136), else preference 16 (first1).
int32_t FrameNumberBase(const SceneStore& scene, const ShotRuntimeTable& runtimes, int shot);
// Stores that number as the program-wide frame-number base of frame displays.
void UseFrameNumberBase(const SceneStore& scene, const ShotRuntimeTable& runtimes, int shot);
int32_t ProgramFrameNumberBase();

}  // namespace molt
