// SceneStore: one typed node tree (the scene, or the preferences) and the undo manager that
// records every change to it.
//
// Nodes are addressed by paths of indices from the root, passed as separate int arguments and
// ended by the first -1 (trailing arguments default to -1). In a scene the levels are: node
// kind (a slot of the root), item (row) of that kind, attribute of the item, element of a list
// attribute or slot of a sub-table, and, for the operations ending in 5, an element of a list
// one level deeper. Kind 0 holds the scene's own attributes directly.
//
// Every change is made by an undo record that applies it and is then handed to UndoPut: kept
// in the open undo hold, or deleted at once while the no-undo counter is raised. Reads copy
// values out or hand out direct pointers (ElemPtr, DatumPtr), which stay valid only until
// the next change of that list or datum.
//
// The store takes no lock. It is used by one thread at a time; callers that change it from
// several threads serialise those calls, and direct pointers are read only while no change
// to the same list or datum runs. Reads change nothing, so any number of threads may read
// while nothing changes.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>

#include "foundation/string_buf.h"
#include "foundation/tab.h"
#include "foundation/undo.h"
#include "scene/node_tree.h"

namespace molt {

// Node kinds: the slots of a scene's root table. Kinds 7 (per-shot blip lists), 11 (flexes),
// 12 (curves) and 13 (curve control-point keys) have no names.
enum NodeKind : int32_t {
  SCENE = 0,
  SHOT = 1,
  TRACKER = 2,
  OBJECT = 3,  // cameras and moving objects
  MESH = 4,
  EXTRA = 5,  // extra points
  LITE = 6,
  SPLINE = 8,
  SPLINK = 9,
  PREPSET = 10,
  PHASE = 14,
  NOTE = 15,
};

// How much undo history the store keeps. The defaults are those of the preferences that set
// them: undoLimit (24), undoMinimum (347), undoMemory (348) and undoOverage (349).
struct UndoLimits {
  int32_t max_units = 200;  // at most this many units
  int32_t min_units = 12;   // trimming by memory always leaves at least this many
  int32_t memory_mb = 100;  // units beyond this much memory (1 MB = 2^20 bytes) ...
  int32_t overage_mb = 5;   // ... survive while together they stay under this much
};

class SceneStore {
 public:
  static constexpr int32_t kNoHold = 0;
  static constexpr int32_t kHold = 1;
  static constexpr int32_t kMondoHold = 2;

  SceneStore();
  ~SceneStore();
  SceneStore(const SceneStore&) = delete;
  SceneStore& operator=(const SceneStore&) = delete;

  NodeTab* Root() const { return root_; }

  // ---- Reading

  // Type at the path: 0 for an empty slot, DT_NOD for a table (and the empty path), DT_LIS
  // for a list named without an element index, the element type when one follows, the
  // datum's type for a datum.
  int32_t GetType(int a0 = -1, int a1 = -1, int a2 = -1, int a3 = -1) const;
  // As GetType, but 0 without a report when an index is at or beyond its table's count.
  int32_t GetSafeType(int a0 = -1, int a1 = -1, int a2 = -1, int a3 = -1, int a4 = -1) const;
  // Slots of the table or elements of the list at the path; 0 for an empty slot.
  int32_t GetCount(int a0 = -1, int a1 = -1, int a2 = -1, int a3 = -1) const;
  // As GetCount, but an empty slot anywhere on the path gives 0 at once without a report.
  int32_t GetSafeCount(int a0 = -1, int a1 = -1, int a2 = -1, int a3 = -1) const;
  // Byte size of the datum or element length of the list at the path; 0 for an empty slot
  // or a table.
  int32_t GetLen(int a0 = -1, int a1 = -1, int a2 = -1, int a3 = -1) const;
  // Copies `len` bytes of the datum at the path, or of a list element (the default element
  // for an index at or beyond the count). Type and length must match; DT_NUL as either type
  // of a datum matches any. False when nothing was copied.
  bool Get(int32_t ty, void* dst, int32_t len, int a0, int a1 = -1, int a2 = -1, int a3 = -1) const;
  bool Get5(int32_t ty, void* dst, int32_t len, int a0, int a1 = -1, int a2 = -1, int a3 = -1,
            int a4 = -1) const;
  // Copies the default element of the list at the path.
  bool GetListDefault(int32_t ty, void* dst, int32_t len, int a0 = -1, int a1 = -1,
                      int a2 = -1) const;
  // The node in the slot (null for an empty slot); the root for the empty path.
  NodeHdr* NodeAt(int a0 = -1, int a1 = -1, int a2 = -1, int a3 = -1) const;
  // Address of list element a(last) inside the list's storage: null for element 0 of an
  // empty list and when the path reaches a datum.
  void* ElemPtr(int32_t ty, int32_t len, int a0, int a1 = -1, int a2 = -1, int a3 = -1,
                int a4 = -1) const;
  // Address of the datum's payload; the type must equal the datum's exactly. Null when the
  // path reaches a list.
  void* DatumPtr(int32_t ty, int32_t len, int a0, int a1 = -1, int a2 = -1, int a3 = -1) const;

  // ---- Changing (each makes undo records)

  // At a list: element a(last) := `src` (the list first grows with default elements). At a
  // table: the slot gets a new datum of `ty` holding a copy of `src` (zero bytes when `src`
  // is null); the table first grows with empty slots.
  void Set(int32_t ty, const void* src, int32_t len, int a0, int a1 = -1, int a2 = -1, int a3 = -1);
  void Set5(int32_t ty, const void* src, int32_t len, int a0, int a1 = -1, int a2 = -1, int a3 = -1,
            int a4 = -1);
  // Replaces the default element of the list at the path.
  void SetListDefault(int32_t ty, const void* src, int32_t len, int a0 = -1, int a1 = -1,
                      int a2 = -1);
  // Put a new empty table, a new empty list, or the given node (the store takes it) into
  // slot a(last) of the table reached, growing it as needed.
  void NewNodeTab(int a0, int a1 = -1, int a2 = -1, int a3 = -1);
  void NewList(int32_t elem_type, const void* default_elem, int32_t len, int a0, int a1 = -1,
               int a2 = -1, int a3 = -1);
  void PutNode(NodeHdr* node, int a0, int a1 = -1, int a2 = -1, int a3 = -1);
  // Inserts `count` empty slots before slot a(last) of a table, or default elements before
  // element a(last) of a list (0 <= a(last) <= count).
  void Insert(int32_t count, int a0, int a1 = -1, int a2 = -1, int a3 = -1);
  void Insert5(int a0, int a1 = -1, int a2 = -1, int a3 = -1, int a4 = -1);
  // Removes `count` slots or elements from a(last) on; the count is cut to the end.
  void Delete(int32_t count, int a0, int a1 = -1, int a2 = -1, int a3 = -1);
  void Delete5(int32_t count, int a0, int a1 = -1, int a2 = -1, int a3 = -1, int a4 = -1);
  // Exchanges slot or element a(last) with the one after it.
  void Swap(int a0, int a1 = -1, int a2 = -1);
  // Copies `count` consecutive nodes of `source` into this store: each path is read up to
  // its first negative index, and the last index of both rises by one per node.
  void CopyNodes(int32_t count, const SceneStore& source, std::initializer_list<int> dest,
                 std::initializer_list<int> from);
  // Makes the list (MESH, mesh, attribute) grow in steps of 2040 elements. No undo record.
  void SetMeshListGrowth(int mesh, int attribute);
  // Re-encodes every string datum of the table (the whole tree for null), descending into
  // child tables, from the Windows code page to UTF-8: a text with a byte of 0x80 or above is
  // replaced by its conversion when that differs. Returns how many were replaced; code page
  // 65001 (UTF-8 already) changes nothing.
  int32_t ConvertStringsToUtf8(int code_page, NodeTab* table = nullptr);

  // ---- Scratch records (never undone, never saved)

  // Address of the scratch head of the table or list at the path; a given record is first
  // attached at the front of its chain (the store takes it).
  NodeScratch** AttachScratch(NodeScratch* record, int a0 = -1, int a1 = -1, int a2 = -1);
  // The first record of that kind on the node, or null.
  NodeScratch* FindScratch(int32_t kind, int a0 = -1, int a1 = -1, int a2 = -1);
  // For (MESH, mesh, attribute), or the mesh's own table when attribute is -1: with a null
  // record, the address of its scratch head; otherwise unlinks and deletes the record (nothing
  // when it is not in the chain).
  NodeScratch** RemoveMeshScratch(NodeScratch* record, int mesh, int attribute);
  // Value of the first record of that kind, 0 when there is none.
  int32_t GetScratchInt(int32_t kind, int a0 = -1, int a1 = -1, int a2 = -1, int a3 = -1);
  // Sets the value of the first record of that kind, or attaches a new plain record.
  void SetScratchInt(int32_t kind, int32_t value, int a0 = -1, int a1 = -1, int a2 = -1,
                     int a3 = -1);

  // Deletes the undo history and the tree and starts again with an empty root (no hold may be
  // open). The counters are left as they are.
  void Clear();

  // ---- Tree files (scene/tree_file.h has the format)

  // Reads a tree file into this store, which must be empty (new or cleared): 1 when the whole
  // tree was read, 0 otherwise, with the store unchanged and the reason in TreeFileErrorText.
  // Nodes are built directly; undo plays no part.
  int ReadFile(const char* path);
  // Writes the tree to `path`, compressed when preference 19 of the installed preference store
  // says so (SetTreeFilePreferences): 1 when written, 0 with the reason in TreeFileErrorText.
  int WriteFile(const char* path) const;

  // ---- Undo manager

  // Opens a hold for one user operation.
  void UndoBegin();
  // Reopens the top unit when it has this name (and belongs to the current dialog level), so
  // that repeated operations of one name become one step; else as UndoBegin.
  void UndoContinue(const char* name);
  // Files a record in the open hold, or deletes it while the no-undo counter is raised.
  void UndoPut(IUndo* record);
  // Closes the hold as one unit named `name` on the undo stack.
  void UndoAccept(const char* name);
  // Closes the hold as a unit "Change selection", merged with a directly preceding one.
  void AcceptSelectionChange();
  // Takes back the records of the open hold and closes it.
  void UndoCancel();
  // Starts and ends a whole-tree change: the tree is cloned, the original kept for undo, and
  // the changes in between make no records.
  void MondoBegin();
  void MondoAccept(const char* name);
  // Dialog groups: every unit accepted while the dialog is open becomes one unit on OK, or is
  // taken back on Cancel. Groups nest.
  void DialogUndoBegin();
  void DialogUndoAccept(const char* name);
  void DialogUndoCancel();
  // Sub-transactions inside a hold: mark, then take back everything after the mark.
  void SubUndoMark();
  int32_t SubUndoCancel();
  // Drops old units by count and memory.
  void UndoTrim();
  // Deletes every unit of the undo stack and the redo list.
  void UndoFlush();
  // Undoes the top unit. `retract` non-zero: a tool taking back its own preview step, which
  // lowers the change count instead of raising it.
  void Undo(int retract);
  // Redoes the first unit of the redo list.
  void Redo();
  // Raise and lower the no-undo counter.
  void SuppressUndo() { ++suppress_; }
  void EndUndoSuppress() { --suppress_; }
  // Deletes the oldest unit to free memory, unless a dialog group is open or there is none.
  bool DropOldestUndoUnit();

  void SetUndoLimits(const UndoLimits& limits) { limits_ = limits; }
  const UndoLimits& undo_limits() const { return limits_; }

  // kNoHold, kHold or kMondoHold.
  int32_t Holding() const { return holding_; }
  bool IsHolding() const { return holding_ != kNoHold; }
  // Unsaved-change count: 0 means unchanged since the scene was loaded, saved or cleared.
  int32_t Changes() const { return changes_; }
  void SetChanges(int32_t changes) { changes_ = changes; }
  int32_t SuppressCount() const { return suppress_; }
  // Change serial, raised by every accept, undo and redo.
  int32_t Generation() const { return generation_; }
  int32_t SubStart() const { return substart_; }
  int32_t DialogStart() const { return dlgstart_; }
  int32_t DialogDepth() const { return dialogs_.Count(); }
  const UndoList& Undos() const { return undos_; }
  const UndoList& Pending() const { return pending_; }
  const UndoList& Redos() const { return redos_; }
  StringBuf& BranchName() { return branch_name_; }

 private:
  friend class Mondo;

  // Where branching undo keeps the redo list as a branch before it is dropped; without
  // branching the callers simply drop it.
  void MakeBranchPoint() {}
  // Closes the hold after its records became the unit on top of the undo stack.
  void AcceptPending(const char* name);

  void SetPath(int32_t ty, const void* src, int32_t len, const int* a);
  void GetPath(int32_t ty, void* dst, int32_t len, const int* a, bool* copied) const;
  void InsertPath(int32_t count, const int* a);
  void DeletePath(int32_t count, const int* a);
  NodeScratch** ScratchHeadAt(const int* a);

  NodeTab* root_;
  UndoList undos_;    // the undo stack, oldest unit first
  UndoList pending_;  // the records of the open hold
  UndoList redos_;    // the redo list, the next unit to redo first
  StringBuf branch_name_;
  int32_t changes_ = 0;
  int32_t suppress_ = 0;
  int32_t holding_ = kNoHold;
  int32_t substart_ = -1;
  int32_t dlgstart_ = -1;
  // One entry per open dialog group: the no-undo counter (low 32 bits) and the dialog start
  // (high 32 bits) in force when it began.
  Tab<int64_t> dialogs_;
  std::atomic<bool> trap_put_recurse_{false};
  int32_t generation_ = 0;
  UndoLimits limits_;
};

}  // namespace molt
