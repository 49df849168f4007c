/*
 * Each record applies its scene-store change in its constructor; Undo takes the change back and
 * Redo applies it again. Most Undo methods end by truncating to the count seen at construction, so
 * any slots or elements the change grew drop away. NTabChgUndo, ListChgUndo and the insertion
 * records keep applied_, and their Undo does nothing when the change never happened. Element
 * writes keep the new and the old bytes as a pair in one buffer. A node or run of elements taken
 * out of the tree stays owned by its record until the record is destroyed.
 */
#include "scene/store_records.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace molt {
namespace {

// One buffer of twice the element length: the new bytes, then the old bytes.
uint8_t* NewPairBuffer(int32_t len) {
  // The max keeps a zero-length element from asking malloc for 0 bytes, which may return null.
  return static_cast<uint8_t*>(std::malloc(std::max(2 * static_cast<size_t>(len), size_t{1})));
}

void CopyOrZero(uint8_t* to, const void* from, int32_t len) {
  if (from)
    std::memcpy(to, from, len);
  else
    std::memset(to, 0, len);
}

}  // namespace

// ---- NTabChgUndo

NTabChgUndo::NTabChgUndo(NodeTab* table, int32_t index, NodeHdr* entry)
    : table_(table), index_(index), old_count_(table->Count()) {
  // A table that cannot grow keeps its old contents; the new node stays with the record.
  applied_ = table_->GrowTo(index_ + 1);
  // Exchange hands back the slot's previous occupant, which the record now owns. When growth
  // fails, the new node is never placed; the record owns it instead and frees it on destruction.
  kept_ = applied_ ? table_->Exchange(index_, entry) : entry;
}

NTabChgUndo::~NTabChgUndo() { delete kept_; }

void NTabChgUndo::Undo() {
  if (!applied_) return;
  // The old occupant goes back before the truncation drops the slots the growth added. For
  // example, a table of 2 changed at index 4 grows to 5, and Undo returns it to 2.
  kept_ = table_->Exchange(index_, kept_);
  table_->Truncate(old_count_);
}

void NTabChgUndo::Redo() {
  applied_ = table_->GrowTo(index_ + 1);
  if (applied_) kept_ = table_->Exchange(index_, kept_);
}

// ---- ListChgUndo

bool WriteListElem(ListHdr* list, int32_t index, const void* source) {
  if (!list->GrowTo(index + 1)) return false;
  uint8_t* elem = list->Elem(index);
  if (!elem) return false;
  CopyOrZero(elem, source, list->Elem_Len());
  return true;
}

ListChgUndo::ListChgUndo(ListHdr* list, int32_t index, const void* source)
    : list_(list), index_(index), len_(list->Elem_Len()), old_count_(list->Count()) {
  // small_ holds 32 bytes, so a 12-byte element keeps both copies inline (24 bytes), while a
  // 20-byte one (40 bytes) takes a heap buffer.
  new_bytes_ = 2 * static_cast<size_t>(len_) <= sizeof(small_) ? small_ : NewPairBuffer(len_);
  old_bytes_ = new_bytes_ + len_;
  CopyOrZero(new_bytes_, source, len_);
  applied_ = list_->GrowTo(index_ + 1);
  // When the list cannot grow or has no element there, the default element stands in as the old
  // bytes and the change counts as not applied.
  if (uint8_t* elem = applied_ ? list_->Elem(index_) : nullptr) {
    std::memcpy(old_bytes_, elem, len_);
    std::memcpy(elem, new_bytes_, len_);
  } else {
    applied_ = false;
    std::memcpy(old_bytes_, list_->DefaultElem(), len_);
  }
}

ListChgUndo::~ListChgUndo() {
  if (new_bytes_ != small_) std::free(new_bytes_);
}

void ListChgUndo::Undo() {
  if (!applied_) return;
  // The old bytes go back first; the truncation then drops any elements the write added, and an
  // element that already existed keeps its former contents.
  if (uint8_t* elem = list_->Elem(index_)) std::memcpy(elem, old_bytes_, len_);
  list_->Truncate(old_count_);
}

void ListChgUndo::Redo() {
  applied_ = list_->GrowTo(index_ + 1);
  if (!applied_) return;
  if (uint8_t* elem = list_->Elem(index_)) std::memcpy(elem, new_bytes_, len_);
}

// ---- ListDefaultUndo

ListDefaultUndo::ListDefaultUndo(ListHdr* list, const void* source)
    : list_(list), len_(list->Elem_Len()) {
  new_bytes_ = NewPairBuffer(len_);
  old_bytes_ = new_bytes_ + len_;
  std::memcpy(old_bytes_, list_->DefaultElem(), len_);
  CopyOrZero(new_bytes_, source, len_);
  std::memcpy(list_->DefaultElem(), new_bytes_, len_);
}

ListDefaultUndo::~ListDefaultUndo() { std::free(new_bytes_); }

void ListDefaultUndo::Undo() { std::memcpy(list_->DefaultElem(), old_bytes_, len_); }

void ListDefaultUndo::Redo() { std::memcpy(list_->DefaultElem(), new_bytes_, len_); }

// ---- InsNTUndo, InsListUndo

InsNTUndo::InsNTUndo(NodeTab* table, int32_t index, int32_t count)
    : table_(table), index_(index), count_(count), old_count_(table->Count()) {
  applied_ = table_->InsertNull(count_, index_);
}

void InsNTUndo::Undo() {
  if (!applied_) return;
  table_->Remove(count_, index_);
  table_->Truncate(old_count_);
}

void InsNTUndo::Redo() { applied_ = table_->InsertNull(count_, index_); }

InsListUndo::InsListUndo(ListHdr* list, int32_t index, int32_t count)
    : list_(list), index_(index), count_(count), old_count_(list->Count()) {
  applied_ = list_->InsertDefault(count_, index_);
}

void InsListUndo::Undo() {
  if (!applied_) return;
  const int32_t cnt = list_->Count();
  // Removes the inserted run by shifting the tail down. With an old count of 4 and 2 inserted at
  // index 1, cnt is 6 and n is 2, so the 3 elements from index 3 move to index 1 before the list
  // is cut to 4. The min guards against the list holding fewer elements than were inserted.
  const int32_t n = std::min(count_, cnt - index_);
  if (n > 0 && index_ >= 0) {
    const int64_t len = list_->Elem_Len();
    uint8_t* data = list_->Data();
    std::memmove(data + index_ * len, data + (index_ + n) * len, (cnt - index_ - n) * len);
    list_->Truncate(cnt - n);
  }
  list_->Truncate(old_count_);
}

void InsListUndo::Redo() { applied_ = list_->InsertDefault(count_, index_); }

// ---- DelNTUndo

DelNTUndo::DelNTUndo(NodeTab* table, int32_t index, int32_t count)
    : table_(table), index_(index), count_(count), old_count_(table->Count()) {
  table_->Remove(count_, index_);
}

void DelNTUndo::Undo() {
  // The slots come back empty; the earlier NTabChgUndo records, undone after this one, put their
  // nodes back into them.
  table_->InsertNull(count_, index_);
  table_->Truncate(old_count_);
}

void DelNTUndo::Redo() { table_->Remove(count_, index_); }

// ---- DelListUndo

DelListUndo::DelListUndo(ListHdr* list, int32_t index, int32_t count)
    : list_(list),
      index_(index),
      // Never more than the list holds from the index on, so that the kept copy and the
      // re-insertion on undo cover exactly the elements removed.
      count_(std::max(0, std::min(count, list->Count() - index))),
      old_count_(list->Count()),
      len_(list->Elem_Len()) {
  KeepAndRemove();
}

DelListUndo::~DelListUndo() { std::free(kept_); }

// n is checked against the list's current count, and a negative index or an empty range keeps and
// removes nothing. realloc reuses kept_ on redo. For example, with 5 elements, index 3 and count
// 4, count_ is already 2: elements 3 and 4 are copied, no bytes move, and the list is cut to 3.
void DelListUndo::KeepAndRemove() {
  const int32_t cnt = list_->Count();
  const int32_t n = std::min(count_, cnt - index_);
  if (n <= 0 || index_ < 0) return;
  const int64_t len = len_;
  uint8_t* data = list_->Data();
  const size_t bytes = static_cast<size_t>(n * len);
  kept_ = static_cast<uint8_t*>(std::realloc(kept_, bytes));
  std::memcpy(kept_, data + index_ * len, bytes);
  std::memmove(data + index_ * len, data + (index_ + n) * len, (cnt - index_ - n) * len);
  list_->Truncate(cnt - n);
}

void DelListUndo::Undo() {
  // Inserts count_ default elements at the index and then overwrites them with the kept bytes; if
  // the insertion fails, nothing is restored.
  if (!list_->InsertDefault(count_, index_)) return;
  list_->Truncate(old_count_);
  if (count_ > 0 && kept_)
    std::memcpy(list_->Data() + static_cast<int64_t>(index_) * len_, kept_,
                static_cast<size_t>(int64_t{count_} * len_));
}

void DelListUndo::Redo() { KeepAndRemove(); }

// ---- SwapNTUndo, SwapListUndo

SwapNTUndo::SwapNTUndo(NodeTab* table, int32_t index) : table_(table), index_(index) { Swap(); }

void SwapNTUndo::Swap() {
  const int32_t cnt = table_->Count();
  for (const int32_t idx : {index_, index_ + 1})
    if (!SCENE_CHECK((unsigned int)idx < (unsigned int)cnt)) return;
  NodeHdr** slots = table_->Slots();
  std::swap(slots[index_], slots[index_ + 1]);
}

SwapListUndo::SwapListUndo(ListHdr* list, int32_t index) : list_(list), index_(index) { Swap(); }

void SwapListUndo::Swap() {
  uint8_t* a = list_->Elem(index_);
  // A null element on either side skips the exchange; swapping byte by byte needs no buffer for
  // any element length.
  uint8_t* b = a ? list_->Elem(index_ + 1) : nullptr;
  if (!b) return;
  for (int32_t i = 0; i < list_->Elem_Len(); ++i) std::swap(a[i], b[i]);
}

}  // namespace molt
