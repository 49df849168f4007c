// The Reader base; see reader.h.
#include "imaging/readers/reader.h"

#include <cstring>

#include "foundation/file_utils.h"
#include "imaging/readers/frame_meta_file.h"

namespace molt {

bool IsEmptyShotName(const char* file_name) {
  const char* part = file_name;
  // Skips a leading drive such as "C:".
  if (part[0] && part[1] == ':') part += 2;
  // Keeps the part after the last slash or backslash: "C:\shots\empty_shot_4_4_1_1_24" gives
  // "empty_shot_4_4_1_1_24".
  for (const char* p = part; *p; ++p)
    if (*p == '/' || *p == '\\') part = p + 1;
  return strncmp(part, "empty_shot_", 11) == 0;
}

Reader::~Reader() {
  // The reader owns every list that ReadMetaFile appended.
  for (ImgMetaList* list : frameMeta) delete list;
}

void* Reader::Client() const { return client; }
void Reader::SetClient(void* new_client) { client = new_client; }

void Reader::SetName(const StringBuf& file_name) {
  name.Assign(file_name);
  fileTime = 0;
  // The time is taken when the name is set, so IsUnchangedOnDisk compares against the file as it
  // was then.
  if (!name.Empty()) GetFileWriteTime(name.Text(), &fileTime);
}

void Reader::GetName(StringBuf* out) const { out->Assign(name); }

bool Reader::IsSameFile(const StringBuf& file_name) const {
  // Lengths are compared first, so memcmp never reads past the shorter text.
  return name.Length() == file_name.Length() &&
         memcmp(name.Text(), file_name.Text(), name.Length()) == 0;
}

bool Reader::IsUnchangedOnDisk() const {
  if (name.Empty()) return false;
  if (IsEmptyShotName(name.Text())) return true;
  uint64_t now = 0;
  // A file that can no longer be looked at counts as changed.
  if (!GetFileWriteTime(name.Text(), &now)) return false;
  return now == fileTime;
}

// Appends to the existing lists, so a second call adds the side file's frames again after the
// first set.
void Reader::ReadMetaFile(const char* footage_name) { ReadFrameMetaFile(footage_name, &frameMeta); }

void Reader::ApplyFrameMeta(ImgBuffer* image, int32_t index) const {
  if (!image || index < 0 || index >= frameMeta.Count()) return;
  // A null list adds nothing to the buffer.
  if (const ImgMetaList* list = frameMeta[index]) image->MergeMeta(list);
}

void Reader::SetWriteIndex(bool) {}
bool Reader::IsThreadSafe() const { return false; }
int32_t Reader::ConfirmRelocation(void*, StringBuf&) { return 0; }
char* Reader::FrameFileName(int32_t) const { return nullptr; }
int32_t Reader::FirstFileNumber() const { return 0; }

const ImgMetaList* Reader::FrameMeta(int32_t index) const {
  // Out-of-range indices, negative included, give null.
  return index >= 0 && index < frameMeta.Count() ? frameMeta[index] : nullptr;
}

}  // namespace molt
