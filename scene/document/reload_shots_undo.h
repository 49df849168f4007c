// Undo records of the scene document's own state.
#pragma once

#include <cstdint>

#include "foundation/undo.h"

namespace molt {

class SceneDocument;

// Keeps the shot runtimes in step with the shot table across undo and redo. An operation that
// adds or removes shots puts one record with flag 0 before its changes and one with flag 1
// after them: undo rebuilds the runtimes at the flag-0 record (which runs last, after the shot
// table is restored), redo at the flag-1 record (which runs last in that direction).
class UndoReloadShots : public IUndo {
 public:
  UndoReloadShots(SceneDocument* doc, int32_t flag) : doc_(doc), flag_(flag) {}
  void Undo() override;
  void Redo() override;
  void Name(StringBuf* out) const override { out->AssignText("Reload Shots"); }
  int64_t MemSize() const override { return 24; }

 private:
  SceneDocument* doc_;
  int32_t flag_;
};

// Put before the changes of SetActiveObject: its undo re-synchronises the document with the
// restored SCENE_ACTOBJ (and the main window's title). Redo does nothing: the Undo and Redo
// commands re-synchronise after every step.
class SetActiveUndo : public IUndo {
 public:
  explicit SetActiveUndo(SceneDocument* doc) : doc_(doc) {}
  void Undo() override;
  void Redo() override {}
  void Name(StringBuf* out) const override { out->AssignText("SetActiveUndo"); }
  int64_t MemSize() const override { return 16; }

 private:
  SceneDocument* doc_;
};

}  // namespace molt
