/*
 * Implements the three node kinds and their scratch chains. A table owns and deletes the nodes in
 * its slots. Clone copies recursively down the slots and along the scratch chain, and MemSize adds
 * up the same parts. Growth goes through realloc with a margin. An operation that can fail checks
 * bounds and memory before moving anything, so a false return leaves the node unchanged.
 */
#include "scene/node_tree.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace molt {
namespace {

// Counts and capacities are int32_t; sums are formed in int64_t and compared with this before they
// are narrowed.
constexpr int64_t kMaxCount = std::numeric_limits<int32_t>::max();

// Copies every record of a chain through its own Clone, keeping the order.
void CloneScratchChain(const NodeScratch* from, NodeScratch** to) {
  // tail always points at the link to fill next, so records are appended in source order.
  NodeScratch** tail = to;
  for (; from; from = from->next) {
    NodeScratch* copy = from->Clone();
    // Cleared so the copy ends the new chain whatever the record's Clone left in next.
    copy->next = nullptr;
    *tail = copy;
    tail = &copy->next;
  }
}

uint32_t ScratchChainSize(const NodeScratch* head) {
  uint32_t sum = 0;
  for (; head; head = head->next) sum += head->MemSize();
  return sum;
}

uint8_t* CopyBytes(const void* from, int64_t n) {
  if (!from || n <= 0) return nullptr;
  auto* copy = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(n)));
  std::memcpy(copy, from, static_cast<size_t>(n));
  return copy;
}

}  // namespace

// ---- NodeTab

NodeTab::~NodeTab() {
  for (int32_t i = 0; i < count_; ++i) delete entries_[i];
  std::free(entries_);
  FreeScratchList(&scratch_);
}

NodeHdr* NodeTab::Exchange(int32_t idx, NodeHdr* node) {
  const int32_t cnt = count_;
  // The unsigned cast turns a negative idx into a huge value, so one compare rejects both ends: -1
  // becomes 4294967295.
  if (!SCENE_CHECK((unsigned int)idx < (unsigned int)cnt)) return node;
  NodeHdr* old = entries_[idx];
  entries_[idx] = node;
  return old;
}

bool NodeTab::GrowTo(int32_t n) {
  if (capacity_ < n) {
    // Large tables grow by half, small ones by eight: n = 100 gives 150 slots, n = 10 gives 18.
    int64_t capacity = n > 32 ? int64_t{n} + n / 2 : int64_t{n} + 8;
    capacity = std::min(capacity, kMaxCount);
    // A failed allocation leaves the table as it was: the caller sees false.
    auto* grown = static_cast<NodeHdr**>(
        std::realloc(entries_, sizeof(NodeHdr*) * static_cast<size_t>(capacity)));
    if (!grown) return false;
    entries_ = grown;
    capacity_ = static_cast<int32_t>(capacity);
  }
  while (count_ < n) entries_[count_++] = nullptr;
  return true;
}

bool NodeTab::InsertNull(int32_t k, int32_t p) {
  const int32_t idx = p, cnt = count_;
  if (!SCENE_CHECK((unsigned int)idx <= (unsigned int)cnt) || !SCENE_CHECK(k >= 0)) return false;
  const int32_t old = count_;
  if (int64_t{old} + k > kMaxCount || !GrowTo(old + k)) return false;
  // The ranges overlap, hence memmove: with old = 5, p = 2, k = 3, entries 2..4 move to 5..7.
  if (p < old) std::memmove(entries_ + p + k, entries_ + p, sizeof(NodeHdr*) * (old - p));
  // The vacated slots still hold the moved pointers; clearing them keeps each node owned by one
  // slot.
  for (int32_t i = p; i < p + k; ++i) entries_[i] = nullptr;
  return true;
}

void NodeTab::Remove(int32_t k, int32_t p) {
  if (!SCENE_CHECK(p >= 0)) return;
  // k is cut to the end: count 5, p = 3, k = 10 gives k = 2; p past the end makes k negative, and
  // the next line returns.
  if (int64_t{p} + k > count_) k = count_ - p;
  if (k < 1) return;
  for (int32_t i = p; i < p + k; ++i) delete entries_[i];
  std::memmove(entries_ + p, entries_ + p + k, sizeof(NodeHdr*) * (count_ - p - k));
  count_ -= k;
}

void NodeTab::Truncate(int32_t n) {
  // Nothing is deleted and the storage is kept; a later GrowTo refills the dropped slots with
  // null.
  if (n >= 0 && n < count_) count_ = n;
}

void NodeTab::SwapSlots(NodeTab* other) {
  std::swap(count_, other->count_);
  std::swap(capacity_, other->capacity_);
  std::swap(entries_, other->entries_);
}

NodeHdr* NodeTab::Clone() const {
  auto* copy = new NodeTab;
  if (count_ > 0) {
    copy->entries_ = static_cast<NodeHdr**>(std::malloc(sizeof(NodeHdr*) * count_));
    copy->count_ = copy->capacity_ = count_;
    for (int32_t i = 0; i < count_; ++i)
      copy->entries_[i] = entries_[i] ? entries_[i]->Clone() : nullptr;
  }
  CloneScratchChain(scratch_, &copy->scratch_);
  return copy;
}

uint32_t NodeTab::MemSize() const {
  uint32_t sum = 48u + 8u * static_cast<uint32_t>(count_);
  for (int32_t i = 0; i < count_; ++i)
    if (entries_[i]) sum += entries_[i]->MemSize();
  return sum + ScratchChainSize(scratch_);
}

// ---- ListHdr

ListHdr::ListHdr(int32_t elem_type, const void* default_elem, int32_t elem_len)
    : NodeHdr(DT_LIS), elem_type_(elem_type), elem_len_(std::max(elem_len, 0)) {
  // At least one byte is allocated, so even a zero-length element gets a default buffer.
  default_ = static_cast<uint8_t*>(std::malloc(std::max(elem_len_, 1)));
  if (elem_len_ == 0) return;
  if (default_elem)
    std::memcpy(default_, default_elem, elem_len_);
  else
    std::memset(default_, 0, elem_len_);
}

ListHdr::~ListHdr() {
  std::free(default_);
  std::free(data_);
  FreeScratchList(&scratch_);
}

bool ListHdr::Reallocate(int32_t capacity) {
  size_t bytes = static_cast<size_t>(capacity) * static_cast<size_t>(elem_len_);
  // On failure the old storage, capacity and count stay as they were.
  auto* data = static_cast<uint8_t*>(std::realloc(data_, std::max<size_t>(bytes, 1)));
  if (!data) return false;
  data_ = data;
  capacity_ = capacity;
  return true;
}

bool ListHdr::GrowTo(int32_t n) {
  if (capacity_ < n) {
    // The margin is the larger of n / 2 and the grow step: n = 100 with step 32 gives 150, n = 10
    // gives 42.
    int64_t capacity = int64_t{n} + std::max(n / 2, grow_step_);
    // A large list whose growth margin cannot be had still gets exactly what it asked for.
    if (!Reallocate(static_cast<int32_t>(std::min(capacity, kMaxCount))) && !Reallocate(n))
      return false;
  }
  // New elements, including those dropped earlier by Truncate, are copies of the default.
  for (; count_ < n; ++count_)
    std::memcpy(data_ + static_cast<int64_t>(count_) * elem_len_, default_, elem_len_);
  return true;
}

bool ListHdr::InsertDefault(int32_t k, int32_t p) {
  const int32_t idx = p, cnt = count_;
  if (!SCENE_CHECK((unsigned int)idx <= (unsigned int)cnt) || !SCENE_CHECK(k >= 0)) return false;
  const int32_t old = count_;
  if (int64_t{old} + k > kMaxCount || !GrowTo(old + k)) return false;
  const int64_t len = elem_len_;
  if (p < old) std::memmove(data_ + (p + k) * len, data_ + p * len, (old - p) * len);
  for (int32_t i = p; i < p + k; ++i) std::memcpy(data_ + i * len, default_, len);
  return true;
}

void ListHdr::Truncate(int32_t n) {
  if (n >= 0 && n < count_) count_ = n;
}

bool ListHdr::ResizeRaw(int32_t n) {
  // Storage becomes exactly n elements, so shrinking discards the tail bytes.
  n = std::max(n, 0);
  if (!Reallocate(n)) return false;
  count_ = n;
  return true;
}

NodeHdr* ListHdr::Clone() const {
  auto* copy = new ListHdr(elem_type_, default_, elem_len_);
  copy->data_ = CopyBytes(data_, static_cast<int64_t>(count_) * elem_len_);
  copy->count_ = copy->capacity_ = count_;
  CloneScratchChain(scratch_, &copy->scratch_);
  return copy;
}

uint32_t ListHdr::MemSize() const {
  // Element bytes count one extra element for the default, plus 80 fixed bytes, plus the scratch
  // chain.
  return (static_cast<uint32_t>(count_) + 1u) * static_cast<uint32_t>(elem_len_) + 80u +
         ScratchChainSize(scratch_);
}

// ---- Datum

Datum::Datum(int32_t type, int32_t size, const void* payload)
    : NodeHdr(type), type_(type), size_(std::max(size, 0)) {
  if (size_ == 0) return;
  // calloc gives zeros when no payload is given; malloc suffices when the bytes are copied over.
  payload_ = static_cast<uint8_t*>(payload ? std::malloc(size_) : std::calloc(size_, 1));
  if (payload) std::memcpy(payload_, payload, size_);
}

Datum::~Datum() { std::free(payload_); }

NodeHdr* Datum::Clone() const {
  auto* copy = new Datum(type_, 0);
  copy->size_ = size_;
  copy->payload_ = CopyBytes(payload_, size_);
  return copy;
}

void Datum::Resize(int32_t size) {
  size = std::max(size, 0);
  // At least one byte, as in ListHdr; growing from 4 to 8 bytes zeroes bytes 4..7.
  payload_ = static_cast<uint8_t*>(std::realloc(payload_, std::max(size, 1)));
  if (size > size_) std::memset(payload_ + size_, 0, size - size_);
  size_ = size;
}

// ---- Scratch chains

void PushScratch(NodeScratch** head, NodeScratch* record) {
  // New records go first, so FindScratchKind finds the one pushed last of a kind.
  record->next = *head;
  *head = record;
}

NodeScratch* FindScratchKind(NodeScratch* head, int32_t kind) {
  for (; head; head = head->next)
    if (head->kind == kind) return head;
  return nullptr;
}

bool UnlinkScratch(NodeScratch** head, NodeScratch* record) {
  for (NodeScratch** link = head; *link; link = &(*link)->next) {
    if (*link != record) continue;
    *link = record->next;
    record->next = nullptr;
    delete record;
    return true;
  }
  return false;
}

void FreeScratchList(NodeScratch** head) {
  while (NodeScratch* record = *head) {
    *head = record->next;
    record->next = nullptr;
    delete record;
  }
}

}  // namespace molt
