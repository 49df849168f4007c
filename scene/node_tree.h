// The typed node tree that holds a scene or the preferences. A node is a table of child nodes
// (NodeTab, a slot may be empty), a packed list of fixed-length elements of one payload type
// with a default element (ListHdr), or one value of one payload type (Datum). Tables and
// lists can carry a chain of scratch records (NodeScratch): data derived at run time, never
// saved, never undone, copied with their node.
//
// Layout for code that walks the tree (the file reader and writer, the store): Type() tells
// the class (DT_NOD, DT_LIS, or the datum's payload type); a table's slots are Slots()[0 ..
// Count()-1]; a list's elements are Data() + i * Elem_Len() for i below Count(), its default
// element DefaultElem(); a datum's bytes are Payload() .. + Elem_Len(). Node objects and
// scratch records come from new; slot arrays, element arrays and payloads from malloc.
#pragma once

#include <cstdint>

#include "scene/datum_types.h"
#include "scene/store_check.h"

namespace molt {

class NodeScratch;

class NodeHdr {
 public:
  virtual ~NodeHdr() = default;
  // DT_NOD for a table, DT_LIS for a list, the payload type for a datum.
  virtual int32_t Type() const = 0;
  // The same as Type(), without a call: for readers that check every node on a walk made
  // per item per frame. A node's type never changes after it is made.
  int32_t TypeTag() const { return type_tag_; }
  // Deep copy, scratch records included.
  virtual NodeHdr* Clone() const = 0;
  // Estimated bytes held; sizes the undo records and so drives the undo memory limits.
  virtual uint32_t MemSize() const = 0;
  // Where the node's scratch chain starts; null for a datum.
  virtual NodeScratch** ScratchHead() = 0;

 protected:
  explicit NodeHdr(int32_t type_tag) : type_tag_(type_tag) {}

 private:
  const int32_t type_tag_;
};

class NodeTab final : public NodeHdr {
 public:
  NodeTab() : NodeHdr(DT_NOD) {}
  ~NodeTab() override;
  NodeTab(const NodeTab&) = delete;
  NodeTab& operator=(const NodeTab&) = delete;

  int32_t Type() const override { return DT_NOD; }
  NodeHdr* Clone() const override;
  uint32_t MemSize() const override;
  NodeScratch** ScratchHead() override { return &scratch_; }

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  NodeHdr** Slots() { return entries_; }
  NodeHdr* const* Slots() const { return entries_; }

  // The node in slot `idx` (null when empty); an index outside the table is reported and
  // gives null.
  NodeHdr* At(int32_t idx) const {
    const int32_t cnt = count_;
    if (!SCENE_CHECK((unsigned int)idx < (unsigned int)cnt)) return nullptr;
    return entries_[idx];
  }
  // Puts `node` into slot `idx` and returns the previous occupant. An index outside the
  // table is reported, nothing changes, and `node` comes back to the caller.
  NodeHdr* Exchange(int32_t idx, NodeHdr* node);

  // Makes the table at least n slots long; new slots are empty. False, with the table as it
  // was, when the memory cannot be had.
  bool GrowTo(int32_t n);
  // Inserts k empty slots before slot p (0 <= p <= Count(); other positions are reported).
  // False, with nothing changed, when the position is wrong or memory runs out.
  bool InsertNull(int32_t k, int32_t p);
  // Deletes the nodes in slots p .. p+k-1 (k cut to the end) and closes the gap.
  void Remove(int32_t k, int32_t p);
  // Cuts the count back to n (n <= Count()); the slots dropped must be empty. Undo records
  // use it to take back a growth.
  void Truncate(int32_t n);
  // Exchanges the slots (count, capacity and entries) with `other`; the scratch chains stay
  // where they are. Lets a tree be built aside and moved in whole.
  void SwapSlots(NodeTab* other);

 private:
  NodeScratch* scratch_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  NodeHdr** entries_ = nullptr;
};

class ListHdr final : public NodeHdr {
 public:
  static constexpr int32_t kDefaultGrowStep = 32;
  static constexpr int32_t kMeshGrowStep = 2040;

  // Copies elem_len bytes of `default_elem` as the default element (zero bytes when null).
  ListHdr(int32_t elem_type, const void* default_elem, int32_t elem_len);
  ~ListHdr() override;
  ListHdr(const ListHdr&) = delete;
  ListHdr& operator=(const ListHdr&) = delete;

  int32_t Type() const override { return DT_LIS; }
  NodeHdr* Clone() const override;
  uint32_t MemSize() const override;
  NodeScratch** ScratchHead() override { return &scratch_; }

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  int32_t Elem_Type() const { return elem_type_; }
  int32_t Elem_Len() const { return elem_len_; }
  int32_t GrowStep() const { return grow_step_; }
  void SetGrowStep(int32_t step) { grow_step_ = step; }
  uint8_t* Data() { return data_; }
  const uint8_t* Data() const { return data_; }
  uint8_t* DefaultElem() { return default_; }
  const uint8_t* DefaultElem() const { return default_; }

  // Address of element `idx`; an index outside the list is reported and gives null.
  uint8_t* Elem(int32_t idx) {
    const int32_t cnt = count_;
    if (!SCENE_CHECK((unsigned int)idx < (unsigned int)cnt)) return nullptr;
    return data_ + static_cast<int64_t>(idx) * elem_len_;
  }

  // Makes the list at least n elements long; new elements are copies of the default. False,
  // with the list as it was (elements, count and storage), when the memory cannot be had.
  bool GrowTo(int32_t n);
  // Inserts k copies of the default element before element p (0 <= p <= Count(); other
  // positions are reported). False, with nothing changed, on a wrong position or no memory.
  bool InsertDefault(int32_t k, int32_t p);
  // Cuts the count back to n (n <= Count()), keeping the storage.
  void Truncate(int32_t n);
  // Sets the count to n with storage for exactly n elements, leaving any new elements for
  // the caller to fill (the file reader reads them straight into Data()). False, with the
  // list as it was, when the memory cannot be had.
  bool ResizeRaw(int32_t n);

 private:
  bool Reallocate(int32_t capacity);

  NodeScratch* scratch_ = nullptr;
  uint8_t* default_ = nullptr;
  uint8_t* data_ = nullptr;
  int32_t elem_type_;
  int32_t elem_len_;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  int32_t grow_step_ = kDefaultGrowStep;
};

class Datum final : public NodeHdr {
 public:
  // A datum of `size` bytes: a copy of `payload`, or zero bytes when `payload` is null.
  Datum(int32_t type, int32_t size, const void* payload = nullptr);
  ~Datum() override;
  Datum(const Datum&) = delete;
  Datum& operator=(const Datum&) = delete;

  int32_t Type() const override { return type_; }
  NodeHdr* Clone() const override;
  uint32_t MemSize() const override { return static_cast<uint32_t>(size_) + 40u; }
  NodeScratch** ScratchHead() override { return nullptr; }

  int32_t Elem_Len() const { return size_; }
  uint8_t* Payload() { return payload_; }
  const uint8_t* Payload() const { return payload_; }
  // Reallocates the payload to `size` bytes, keeping what fits and zeroing the rest. A datum
  // in a store never changes size (a new value replaces it); this is for code that builds
  // datums, such as the file reader and its upgrades of older payloads.
  void Resize(int32_t size);

 private:
  int32_t type_;
  int32_t size_;
  uint8_t* payload_ = nullptr;
};

// A record attached to a table or list. Features derive their own records and override all
// three virtual operations.
class NodeScratch {
 public:
  NodeScratch(int32_t kind, int32_t value) : kind(kind), value(value) {}
  virtual ~NodeScratch() = default;
  NodeScratch(const NodeScratch&) = delete;
  NodeScratch& operator=(const NodeScratch&) = delete;

  // A new record with the same kind and value and no next.
  virtual NodeScratch* Clone() const { return new NodeScratch(kind, value); }
  virtual uint32_t MemSize() const { return 24; }

  NodeScratch* next = nullptr;
  int32_t kind;  // four-character code chosen by the feature that attaches the record
  int32_t value;
};

// Attaches `record` at the front of the chain.
void PushScratch(NodeScratch** head, NodeScratch* record);
// The first record of the chain with that kind, or null.
NodeScratch* FindScratchKind(NodeScratch* head, int32_t kind);
// Unlinks `record` from the chain and deletes it; false (nothing deleted) when it is not in
// the chain.
bool UnlinkScratch(NodeScratch** head, NodeScratch* record);
// Deletes the whole chain and leaves the head null.
void FreeScratchList(NodeScratch** head);

}  // namespace molt
