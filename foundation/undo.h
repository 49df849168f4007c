// Undo records: the interface every undoable change implements, the owning list of records,
// and the two generic records the undo manager builds from other records: a named unit of
// one user operation (AcceptUnit) and a pair of adjacent units merged into one (CarCdrUndo).
// Records are created with new and deleted through their virtual destructor; the list that
// holds a record owns it.
#pragma once

#include <cstdint>

#include "foundation/string_buf.h"
#include "foundation/tab.h"

namespace molt {

class IUndo {
 public:
  virtual ~IUndo() = default;
  // Takes the recorded change back.
  virtual void Undo() = 0;
  // Applies the recorded change again.
  virtual void Redo() = 0;
  // Assigns the user-visible name of the record to `out`.
  virtual void Name(StringBuf* out) const = 0;
  // Memory held by the record, in bytes; drives the undo memory limits.
  virtual int64_t MemSize() const = 0;
};

// An ordered list of records that owns them, and a description (set only for saved branches).
class UndoList {
 public:
  UndoList() = default;
  ~UndoList();  // deletes every record
  UndoList(const UndoList&) = delete;
  UndoList& operator=(const UndoList&) = delete;

  int32_t Count() const { return records_.Count(); }
  IUndo* At(int32_t idx) const { return records_[idx]; }
  IUndo* Last() const { return records_.Count() ? records_[records_.Count() - 1] : nullptr; }

  // Appends, growing by the larger of 16 records and three eighths of the count.
  void Append(IUndo* record) { records_.Append(record, 16); }
  // Inserts before the first record (the redo list keeps the next unit to redo first).
  void InsertFront(IUndo* record) { records_.Insert(0, record); }
  // Removes the record at `idx` without deleting it and hands it to the caller.
  IUndo* Take(int32_t idx);
  // Removes and deletes the record at `idx`.
  void DeleteAt(int32_t idx) { delete Take(idx); }
  // Sum of the records' sizes.
  int64_t MemSize() const;

  Tab<IUndo*>& records() { return records_; }
  const Tab<IUndo*>& records() const { return records_; }
  StringBuf& text() { return text_; }
  const StringBuf& text() const { return text_; }

 private:
  Tab<IUndo*> records_;
  StringBuf text_;
};

// Undoes every record of the list, from the last to the first.
void UndoAllRecords(UndoList* list);
// Deletes every record and sets the count to 0, keeping the storage.
void DeleteAllRecords(UndoList* list);

// One accepted, named user operation. A unit can itself be a record of another unit, which
// is how continued operations and dialog groups nest.
class AcceptUnit : public IUndo {
 public:
  // Takes over the records and text of `list` (which ends empty) under a copy of `name`.
  AcceptUnit(const char* name, UndoList* list);
  ~AcceptUnit() override;
  AcceptUnit(const AcceptUnit&) = delete;
  AcceptUnit& operator=(const AcceptUnit&) = delete;

  void Undo() override;
  void Redo() override;
  void Name(StringBuf* out) const override { out->AssignText(name_); }
  int64_t MemSize() const override;

  const char* name() const { return name_; }
  const UndoList& records() const { return records_; }

 private:
  char* name_;  // from the C allocator
  UndoList records_;
  // The records' sizes only change when they are undone or redone, so the sum is kept until
  // then: trimming after every accept of a long continued operation must not walk every
  // record of it again.
  mutable int64_t size_ = -1;
};

// Two adjacent units merged into one: `car` the older, `cdr` the newer; named after `cdr`.
class CarCdrUndo : public IUndo {
 public:
  CarCdrUndo(IUndo* car, IUndo* cdr) : car_(car), cdr_(cdr) {}
  ~CarCdrUndo() override;
  CarCdrUndo(const CarCdrUndo&) = delete;
  CarCdrUndo& operator=(const CarCdrUndo&) = delete;

  void Undo() override;
  void Redo() override;
  void Name(StringBuf* out) const override { cdr_->Name(out); }
  int64_t MemSize() const override { return car_->MemSize() + cdr_->MemSize(); }

  IUndo* car() const { return car_; }
  IUndo* cdr() const { return cdr_; }

 private:
  IUndo* car_;
  IUndo* cdr_;
};

}  // namespace molt
