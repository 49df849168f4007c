// The undo records by which the scene store changes its tree. Each record applies its change
// when it is made and remembers what it needs to take it back and apply it again. Records
// hold plain pointers to the table or list they change: every later change is undone before
// an earlier one, and a node that leaves the tree is kept alive inside the record that
// removed it, so those pointers stay valid for the record's whole life.
#pragma once

#include <cstdint>

#include "foundation/undo.h"
#include "scene/node_tree.h"

namespace molt {

// Puts a node (or nothing) into a table slot, growing the table to reach it; keeps the
// previous occupant.
class NTabChgUndo : public IUndo {
 public:
  NTabChgUndo(NodeTab* table, int32_t index, NodeHdr* entry);
  ~NTabChgUndo() override;
  void Undo() override;
  void Redo() override;
  void Name(StringBuf* out) const override { out->AssignText("NTab Change"); }
  int64_t MemSize() const override { return 40 + (kept_ ? int64_t{kept_->MemSize()} : 0); }

 private:
  NodeTab* table_;
  int32_t index_;
  NodeHdr* kept_;  // owned: the node outside the tree (removed one, or after Undo the new one)
  int32_t old_count_;
  bool applied_ = false;  // false when the table could not grow: the change never happened
};

// Writes one list element (zero bytes for a null source), growing the list to reach it, as
// ListChgUndo does but keeping nothing. False when the list could not grow.
bool WriteListElem(ListHdr* list, int32_t index, const void* source);

// Writes one list element, growing the list to reach it.
class ListChgUndo : public IUndo {
 public:
  ListChgUndo(ListHdr* list, int32_t index, const void* source);
  ~ListChgUndo() override;
  void Undo() override;
  void Redo() override;
  void Name(StringBuf* out) const override { out->AssignText("List Change"); }
  int64_t MemSize() const override { return 48 + 2 * int64_t{len_}; }

 private:
  ListHdr* list_;
  int32_t index_;
  int32_t len_;
  uint8_t* new_bytes_;  // one buffer of twice the element length: small_ or owned
  uint8_t* old_bytes_;  // second half of it
  int32_t old_count_;
  bool applied_ = false;  // false when the list could not grow: the change never happened
  // Records of elements up to 16 bytes (the per-frame records of passes over many lists)
  // keep both copies here, one allocation fewer per write.
  alignas(8) uint8_t small_[32];
};

// Replaces a list's default element.
class ListDefaultUndo : public IUndo {
 public:
  ListDefaultUndo(ListHdr* list, const void* source);
  ~ListDefaultUndo() override;
  void Undo() override;
  void Redo() override;
  void Name(StringBuf* out) const override { out->AssignText("List Default Change"); }
  int64_t MemSize() const override { return 40 + 2 * int64_t{len_}; }

 private:
  ListHdr* list_;
  int32_t len_;
  uint8_t* new_bytes_;
  uint8_t* old_bytes_;
};

// Inserts empty slots into a table.
class InsNTUndo : public IUndo {
 public:
  InsNTUndo(NodeTab* table, int32_t index, int32_t count);
  void Undo() override;
  void Redo() override;
  void Name(StringBuf* out) const override { out->AssignText("Insert into Node Tab"); }
  int64_t MemSize() const override { return 32; }

 private:
  NodeTab* table_;
  int32_t index_;
  int32_t count_;
  int32_t old_count_;
  bool applied_ = false;  // false when the slots could not be inserted
};

// Inserts default elements into a list.
class InsListUndo : public IUndo {
 public:
  InsListUndo(ListHdr* list, int32_t index, int32_t count);
  void Undo() override;
  void Redo() override;
  void Name(StringBuf* out) const override { out->AssignText("Insert into List"); }
  int64_t MemSize() const override { return 32; }

 private:
  ListHdr* list_;
  int32_t index_;
  int32_t count_;
  int32_t old_count_;
  bool applied_ = false;  // false when the elements could not be inserted
};

// Removes table slots that NTabChgUndo records have already emptied.
class DelNTUndo : public IUndo {
 public:
  DelNTUndo(NodeTab* table, int32_t index, int32_t count);
  void Undo() override;
  void Redo() override;
  void Name(StringBuf* out) const override { out->AssignText("Delete from Node Tab"); }
  int64_t MemSize() const override { return 32; }

 private:
  NodeTab* table_;
  int32_t index_;
  int32_t count_;
  int32_t old_count_;
};

// Removes list elements, keeping a copy of them.
class DelListUndo : public IUndo {
 public:
  DelListUndo(ListHdr* list, int32_t index, int32_t count);
  ~DelListUndo() override;
  void Undo() override;
  void Redo() override;
  void Name(StringBuf* out) const override { out->AssignText("Delete from List"); }
  int64_t MemSize() const override { return 40 + int64_t{count_} * len_; }

 private:
  void KeepAndRemove();

  ListHdr* list_;
  int32_t index_;
  int32_t count_;
  int32_t old_count_;
  int32_t len_;
  uint8_t* kept_ = nullptr;  // owned: count x element length bytes
};

// Exchanges two neighbouring table slots.
class SwapNTUndo : public IUndo {
 public:
  SwapNTUndo(NodeTab* table, int32_t index);
  void Undo() override { Swap(); }
  void Redo() override { Swap(); }
  void Name(StringBuf* out) const override { out->AssignText("Swap in Node Tab"); }
  int64_t MemSize() const override { return 24; }

 private:
  void Swap();

  NodeTab* table_;
  int32_t index_;
};

// Exchanges two neighbouring list elements.
class SwapListUndo : public IUndo {
 public:
  SwapListUndo(ListHdr* list, int32_t index);
  void Undo() override { Swap(); }
  void Redo() override { Swap(); }
  void Name(StringBuf* out) const override { out->AssignText("Swap in List"); }
  int64_t MemSize() const override { return 24; }

 private:
  void Swap();

  ListHdr* list_;
  int32_t index_;
};

}  // namespace molt
