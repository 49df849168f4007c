// The scene store's undo manager: holds, units, continuation, whole-tree changes, dialog
// groups, sub-transactions, selection merging, trimming, undo and redo.
#include <cstring>

#include "foundation/listener_hooks.h"
#include "scene/mondo.h"
#include "scene/scene_store.h"

namespace molt {
namespace {

constexpr char kChangeSelection[] = "Change selection";

bool UnitNamed(const IUndo* unit, const char* name) {
  StringBuf text;
  unit->Name(&text);
  return std::strcmp(text.Text(), name) == 0;
}

}  // namespace

void SceneStore::UndoBegin() {
  if (!UNDO_CHECK_TEXT(!holding_, "!holding")) return;
  holding_ = kHold;
}

void SceneStore::UndoContinue(const char* name) {
  if (!UNDO_CHECK_TEXT(!holding_, "!holding")) return;
  const int32_t n = undos_.Count();
  // Only a unit of the current dialog level may be reopened.
  if (n > 0 && n != dlgstart_ && UnitNamed(undos_.At(n - 1), name)) {
    // The next accept wraps the old unit and the new records into one new unit.
    pending_.Append(undos_.Take(n - 1));
    if (changes_ > 0) --changes_;
  }
  holding_ = kHold;
}

void SceneStore::UndoPut(IUndo* record) {
  if (!record) return;
  if (suppress_ > 0) {
    delete record;  // the change stands; the record (and any node it replaced) goes
    return;
  }
  // A change outside any hold cannot be undone: it stands, and its record goes.
  if (!UNDO_CHECK_TEXT(holding_, "holding")) {
    delete record;
    return;
  }
  const bool trap_put_recurse = trap_put_recurse_.exchange(true);
  if (!UNDO_CHECK(!trap_put_recurse)) {
    delete record;  // another put is appending: never append concurrently
    return;
  }
  pending_.Append(record);
  trap_put_recurse_.store(false);
}

void SceneStore::AcceptPending(const char* name) {
  MakeBranchPoint();
  undos_.Append(new AcceptUnit(name, &pending_));
  DeleteAllRecords(&redos_);
}

void SceneStore::UndoAccept(const char* name) {
  if (!UNDO_CHECK_TEXT(holding_, "holding")) return;
  if (pending_.Count() > 0) {
    AcceptPending(name);
    ++changes_;
    ++generation_;
    holding_ = kNoHold;
    substart_ = -1;
    UndoTrim();
  } else {
    holding_ = kNoHold;
    substart_ = -1;
  }
  ReportSelectionChange();
}

void SceneStore::AcceptSelectionChange() {
  if (!UNDO_CHECK_TEXT(holding_, "holding")) return;
  if (pending_.Count() == 0) {
    holding_ = kNoHold;
    substart_ = -1;
    return;
  }
  AcceptPending(kChangeSelection);
  const int32_t n = undos_.Count();
  if (n < 2) {
    ++changes_;
  } else if (n - 1 > dlgstart_ && UnitNamed(undos_.At(n - 2), kChangeSelection)) {
    // Consecutive selection changes become one step. A unit from before an open dialog
    // group stays apart, so that cancelling the dialog takes back its own selection change.
    IUndo* cdr = undos_.Take(n - 1);
    undos_.records()[n - 2] = new CarCdrUndo(undos_.At(n - 2), cdr);
  }
  holding_ = kNoHold;
  substart_ = -1;
  ++generation_;
  UndoTrim();
  ReportSelectionChange();
}

void SceneStore::UndoCancel() {
  if (!UNDO_CHECK_TEXT(holding_, "holding")) return;
  UndoAllRecords(&pending_);
  DeleteAllRecords(&pending_);
  NoteSelectionChangeReported();
  holding_ = kNoHold;
  substart_ = -1;
}

void SceneStore::MondoBegin() {
  if (!UNDO_CHECK_TEXT(!holding_, "!holding")) return;
  holding_ = kMondoHold;
  auto* clone = static_cast<NodeTab*>(root_->Clone());
  pending_.Append(new Mondo(this, root_));
  root_ = clone;
  ++suppress_;  // the many changes that follow make no records
}

void SceneStore::MondoAccept(const char* name) {
  if (!UNDO_CHECK_TEXT(holding_ == kMondoHold, "holding == 2")) return;
  --suppress_;
  AcceptPending(name);
  ++changes_;
  ++generation_;
  holding_ = kNoHold;
  substart_ = -1;
  UndoTrim();
}

void SceneStore::DialogUndoBegin() {
  if (!UNDO_CHECK_TEXT(!holding_, "!holding")) return;
  MakeBranchPoint();
  dialogs_.Append(
      static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(dlgstart_)) << 32 |
                           static_cast<uint32_t>(suppress_)));
  dlgstart_ = undos_.Count();
  suppress_ = 0;  // changes inside the dialog are recorded even when the caller suppressed
  DeleteAllRecords(&redos_);
}

void SceneStore::DialogUndoAccept(const char* name) {
  if (!UNDO_CHECK_TEXT(!holding_ && dlgstart_ >= 0, "!holding && dlgstart >= 0")) return;
  const int32_t duc = dialogs_.Count() - 1;
  const int32_t outer_suppress = duc >= 0 ? static_cast<int32_t>(dialogs_[duc]) : 0;
  if (undos_.Count() > dlgstart_) {
    UndoList group;
    for (int32_t i = dlgstart_; i < undos_.Count(); ++i) group.Append(undos_.At(i));
    undos_.records().SetCount(dlgstart_);
    auto* unit = new AcceptUnit(name, &group);
    if (outer_suppress != 0)
      delete unit;  // the caller suppressed undo: the changes stay, untracked
    else
      undos_.Append(unit);
  }
  DeleteAllRecords(&redos_);
  suppress_ = outer_suppress;
  dlgstart_ = -1;
  if (duc >= 0) {
    dlgstart_ = static_cast<int32_t>(dialogs_[duc] >> 32);
    dialogs_.Remove(duc);
  }
}

void SceneStore::DialogUndoCancel() {
  const int32_t duc = dialogs_.Count() - 1;
  if (!UNDO_CHECK_TEXT(!holding_ && dlgstart_ >= 0 && duc >= 0,
                       "!holding && dlgstart >= 0 && duc >= 0"))
    return;
  bool undone = false;
  while (undos_.Count() > dlgstart_) {
    IUndo* unit = undos_.Take(undos_.Count() - 1);
    unit->Undo();
    delete unit;
    undone = true;
  }
  // The scene changed back: views that compare the change serial must see it.
  if (undone) ++generation_;
  suppress_ = static_cast<int32_t>(dialogs_[duc]);
  dlgstart_ = static_cast<int32_t>(dialogs_[duc] >> 32);
  dialogs_.Remove(duc);
}

void SceneStore::SubUndoMark() {
  if (!UNDO_CHECK_TEXT(holding_, "holding")) return;
  substart_ = pending_.Count();
}

int32_t SceneStore::SubUndoCancel() {
  if (!UNDO_CHECK_TEXT(substart_ >= 0, "substart >= 0")) return pending_.Count();
  while (pending_.Count() > substart_) {
    IUndo* record = pending_.Take(pending_.Count() - 1);
    record->Undo();
    delete record;
  }
  return pending_.Count();
}

void SceneStore::UndoTrim() {
  if (dlgstart_ >= 0) return;
  while (undos_.Count() > limits_.max_units) undos_.DeleteAt(0);

  // From the newest unit back, find the first unit past the memory limit...
  const int64_t memory = int64_t{limits_.memory_mb} << 20;
  const int64_t overage = int64_t{limits_.overage_mb} << 20;
  int32_t i = undos_.Count() - 1;
  for (int64_t sum = 0; i >= 0; --i) {
    sum += undos_.At(i)->MemSize();
    if (sum > memory) break;
  }
  if (i < 0) return;
  // ... then let older units survive while together they stay under the overage allowance.
  --i;
  for (int64_t sum = 0; i >= 0; --i) {
    sum += undos_.At(i)->MemSize();
    if (sum >= overage) break;
  }
  if (i < 0) return;
  for (int32_t n = i + 1; n > 0 && undos_.Count() > limits_.min_units; --n) undos_.DeleteAt(0);
}

void SceneStore::UndoFlush() {
  UNDO_CHECK_TEXT(!holding_, "!holding");
  DeleteAllRecords(&undos_);
  UNDO_CHECK_TEXT(pending_.Count() == 0, "pending.Count() == 0");
  DeleteAllRecords(&redos_);
  substart_ = dlgstart_ = -1;
}

void SceneStore::Undo(int retract) {
  const int32_t n = undos_.Count();
  // Undo never reaches below the start of an open dialog group.
  if (n == 0 || (dlgstart_ >= 0 && n <= dlgstart_)) return;
  IUndo* unit = undos_.Take(n - 1);
  unit->Undo();
  redos_.InsertFront(unit);
  changes_ += retract ? -1 : 1;
  ++generation_;
}

void SceneStore::Redo() {
  if (redos_.Count() == 0) return;
  IUndo* unit = redos_.Take(0);
  undos_.Append(unit);
  unit->Redo();
  ++changes_;
  ++generation_;
}

bool SceneStore::DropOldestUndoUnit() {
  if (dlgstart_ >= 0 || undos_.Count() == 0) return false;
  undos_.DeleteAt(0);
  return true;
}

}  // namespace molt
