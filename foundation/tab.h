// Tab: the growable table of plain elements used throughout the program. Storage comes from
// the C allocator; elements are moved with memmove and never constructed or destroyed, so a
// table of pointers does not own what they point to. Indexing is bounds-checked.
// ChunkTab keeps its elements in fixed chunks of 16384 so that addresses stay valid as it grows.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/check.h"

namespace molt {

template <typename T>
class Tab {
 public:
  Tab() = default;
  ~Tab() { std::free(items_); }
  Tab(const Tab&) = delete;
  Tab& operator=(const Tab&) = delete;
  Tab(Tab&& other) noexcept : items_(other.items_), cnt_(other.cnt_), capacity_(other.capacity_) {
    other.items_ = nullptr;
    other.cnt_ = other.capacity_ = 0;
  }
  Tab& operator=(Tab&& other) noexcept {
    if (this != &other) {
      std::free(items_);
      items_ = other.items_;
      cnt_ = other.cnt_;
      capacity_ = other.capacity_;
      other.items_ = nullptr;
      other.cnt_ = other.capacity_ = 0;
    }
    return *this;
  }

  int32_t Count() const { return cnt_; }
  int32_t Capacity() const { return capacity_; }
  T* Data() { return items_; }
  const T* Data() const { return items_; }
  T* begin() { return items_; }
  T* end() { return items_ + cnt_; }
  const T* begin() const { return items_; }
  const T* end() const { return items_ + cnt_; }

  T& operator[](int32_t idx) { return At(idx); }
  const T& operator[](int32_t idx) const { return const_cast<Tab*>(this)->At(idx); }

  // Grows to cnt + (3 * cnt + 32) / 8 elements when full. The item may be one of this table's
  // own elements (t.Append(t[0])): it is copied before the storage can move.
  void Append(const T& item) {
    if (cnt_ == capacity_) {
      const T copy = item;
      Reserve(cnt_ + (3 * cnt_ + 32) / 8);
      Put(cnt_, copy);
    } else {
      Put(cnt_, item);
    }
    ++cnt_;
  }

  // Grows by the larger of `step` and 3 * cnt / 8 when full. The item may live in this table.
  void Append(const T& item, int32_t step) {
    if (cnt_ == capacity_) {
      const T copy = item;
      int32_t grow = (3 * cnt_ > 8 * step + 7) ? 3 * cnt_ / 8 : step;
      Reserve(cnt_ + grow);
      Put(cnt_, copy);
    } else {
      Put(cnt_, item);
    }
    ++cnt_;
  }

  // Inserts before position `pos` (0 .. Count()).
  void Insert(int32_t pos, const T& item) {
    if (!MOLT_CHECK((unsigned int)pos <= (unsigned int)cnt_)) return;
    T copy = item;  // the item may live in this table
    if (cnt_ == capacity_) Reserve(cnt_ + (3 * cnt_ + 32) / 8);
    std::memmove(static_cast<void*>(items_ + pos + 1), items_ + pos, sizeof(T) * (cnt_ - pos));
    Put(pos, copy);
    ++cnt_;
  }

  // Removes `n` elements from position `pos`, moving the later ones down.
  void Remove(int32_t pos, int32_t n = 1) {
    if (!MOLT_CHECK(pos >= 0 && n >= 0 && n <= cnt_ - pos)) return;
    if (n == 0) return;  // an empty table may have no storage to hand to memmove
    std::memmove(static_cast<void*>(items_ + pos), items_ + pos + n,
                 sizeof(T) * (cnt_ - pos - n));
    cnt_ -= n;
  }

  // Sets the count; growing past the capacity reallocates to exactly n (new elements are not
  // initialised).
  void SetCount(int32_t n) {
    if (n < 0) n = 0;
    if (n > capacity_) Reserve(n);
    cnt_ = n;
  }

  void Clear() { cnt_ = 0; }

  void Assign(const Tab& other) {
    if (this == &other) return;
    if (other.cnt_ > capacity_) Reserve(other.cnt_);
    if (other.cnt_) std::memcpy(static_cast<void*>(items_), other.items_, sizeof(T) * other.cnt_);
    cnt_ = other.cnt_;
  }

  // Reallocates the storage to exactly `capacity` elements (not below the count).
  void Reserve(int32_t capacity) {
    if (capacity < cnt_) capacity = cnt_;
    if (capacity == capacity_) return;
    items_ = static_cast<T*>(std::realloc(static_cast<void*>(items_), sizeof(T) * capacity));
    capacity_ = capacity;
  }

 private:
  T& At(int32_t idx) {
    const int32_t cnt = cnt_;
    if (MOLT_CHECK((unsigned int)idx < (unsigned int)cnt)) return items_[idx];
    // After "Continue" the access lands on a scratch element instead of outside the table.
    static thread_local T scratch;
    scratch = T();
    return scratch;
  }
  void Put(int32_t pos, const T& item) { std::memcpy(static_cast<void*>(items_ + pos), &item, sizeof(T)); }

  T* items_ = nullptr;
  int32_t cnt_ = 0;
  int32_t capacity_ = 0;
};

template <typename T>
class ChunkTab {
 public:
  static constexpr int kChunkShift = 14;
  static constexpr int32_t kChunkSize = 1 << kChunkShift;

  ChunkTab() = default;
  ~ChunkTab() {
    for (T* chunk : chunks_) delete[] chunk;
  }
  ChunkTab(const ChunkTab&) = delete;
  ChunkTab& operator=(const ChunkTab&) = delete;

  int32_t Count() const { return count_; }
  int32_t ChunkCount() const { return chunks_.Count(); }
  int32_t ChunkCapacity() const { return chunks_.Capacity(); }

  T& operator[](int32_t idx) { return At(idx); }
  const T& operator[](int32_t idx) const { return const_cast<ChunkTab*>(this)->At(idx); }

  void Append(const T& item) {
    if ((count_ >> kChunkShift) == chunks_.Count()) chunks_.Append(new T[kChunkSize], 256);
    chunks_[count_ >> kChunkShift][count_ & (kChunkSize - 1)] = item;
    ++count_;
  }

 private:
  T& At(int32_t idx) {
    const int32_t cnt = count_;
    if (MOLT_CHECK((unsigned int)idx < (unsigned int)cnt))
      return chunks_[idx >> kChunkShift][idx & (kChunkSize - 1)];
    static thread_local T scratch;
    scratch = T();
    return scratch;
  }

  Tab<T*> chunks_;
  int32_t count_ = 0;
};

}  // namespace molt
