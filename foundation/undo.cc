/*
 * Implements the owning record list and the two composite records. An AcceptUnit moves a list's
 * record pointers into its own list, undoes them last to first and redoes them first to last;
 * CarCdrUndo does the same over its two halves, and both delete what they hold.
 */
#include "foundation/undo.h"

#include <cstdlib>
#include <cstring>

namespace molt {
namespace {

char* DuplicateText(const char* text) {
  // A null name is stored as an empty string.
  if (!text) text = "";
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  std::memcpy(copy, text, n);
  return copy;
}

}  // namespace

UndoList::~UndoList() { DeleteAllRecords(this); }

IUndo* UndoList::Take(int32_t idx) {
  IUndo* record = records_[idx];
  if (idx >= 0 && idx < records_.Count()) records_.Remove(idx);
  return record;
}

int64_t UndoList::MemSize() const {
  int64_t sum = 0;
  for (const IUndo* record : records_) sum += record->MemSize();
  return sum;
}

void UndoAllRecords(UndoList* list) {
  Tab<IUndo*>& records = list->records();
  for (int32_t i = records.Count() - 1; i >= 0; --i) records[i]->Undo();
}

void DeleteAllRecords(UndoList* list) {
  Tab<IUndo*>& records = list->records();
  for (IUndo* record : records) delete record;
  // Clearing keeps the destructor from deleting the same pointers again.
  records.Clear();
}

AcceptUnit::AcceptUnit(const char* name, UndoList* list) : name_(DuplicateText(name)) {
  Tab<IUndo*>& mine = records_.records();
  mine.Reserve(list->Count());
  mine.Assign(list->records());
  records_.text().Assign(list->text());
  // Clearing the source keeps its destructor from deleting records the unit now owns.
  list->records().Clear();
}

AcceptUnit::~AcceptUnit() { std::free(name_); }

void AcceptUnit::Undo() {
  // Undoing can change the records' sizes, so the cached sum is dropped.
  size_ = -1;
  UndoAllRecords(&records_);
}

void AcceptUnit::Redo() {
  size_ = -1;
  for (IUndo* record : records_.records()) record->Redo();
}

int64_t AcceptUnit::MemSize() const {
  if (size_ < 0) size_ = records_.MemSize();
  return size_;
}

CarCdrUndo::~CarCdrUndo() {
  delete car_;
  delete cdr_;
}

void CarCdrUndo::Undo() {
  // The newer half is taken back first, the reverse of Redo's order.
  cdr_->Undo();
  car_->Undo();
}

void CarCdrUndo::Redo() {
  car_->Redo();
  cdr_->Redo();
}

}  // namespace molt
