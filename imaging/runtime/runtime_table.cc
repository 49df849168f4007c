// The scene document's table of shot runtimes and its shot-indexed entry points; see
// shot_runtime.h.
#include <atomic>

#include "foundation/check.h"
#include "imaging/buffers/placeholder_buffers.h"
#include "imaging/shot_runtime.h"
#include "scene/pref_numbers.h"
#include "scene/pref_store.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_text.h"
#include "scene/store_values.h"

namespace molt {

namespace {

// Shared by the whole program and atomic, so that ProgramFrameNumberBase can be read from any
// thread.
std::atomic<int32_t> frame_number_base{0};

// Opens a runtime on its shot's footage and alpha names.
void OpenOnShotNames(ShotRuntime* runtime, const SceneStore& scene, int32_t shot) {
  StringBuf name, alpha;
  GetStoreText(scene, &name, SHOT, shot, SHOT_NAME);
  GetStoreText(scene, &alpha, SHOT, shot, kShotAlphaNameAttr);
  runtime->Open(name, alpha);
}

// Whether a runtime can stay as it is for its shot: its reader is current, or the shot has no
// footage and the runtime was opened on none (nothing on disk can have changed).
bool KeepsItsFootage(const ShotRuntime& runtime, const SceneStore& scene, int32_t shot) {
  if (runtime.ReaderIsCurrent()) return true;
  // A runtime with no reader, or one opened on a non-empty name that is no longer current, must be
  // reopened.
  if (!runtime.reader() || !runtime.footage_name().Empty()) return false;
  StringBuf name;
  GetStoreText(scene, &name, SHOT, shot, SHOT_NAME);
  return name.Empty();
}

}  // namespace

// Reuses old runtimes by matching uids, keeping those whose footage still holds. It then fills the
// gaps and deletes whatever was not taken, after the new opens have run.
void ShotRuntimeTable::Rebuild(SceneStore& scene) {
  scene_ = &scene;
  const int32_t shots = RowCount(scene, SHOT);
  // The old table owns every runtime until it is either taken or deleted below.
  Tab<ShotRuntime*> old = std::move(runtimes_);
  runtimes_.Reserve(shots);
  for (int32_t j = 0; j < shots; ++j) {
    const UniqueId uid = SafeStoreId(scene, 0, SHOT, j, kShotUidAttr);
    ShotRuntime* kept = nullptr;
    for (int32_t i = 0; i < old.Count(); ++i) {
      if (!old[i] || old[i]->uid() != uid) continue;
      // The index is updated before KeepsItsFootage because ReaderIsCurrent reads the scene by the
      // runtime's shot index. Only the first uid match is tried; if it is not kept, it stays in
      // old and is deleted.
      old[i]->set_shot(j);
      if (KeepsItsFootage(*old[i], scene, j)) {
        kept = old[i];
        old[i] = nullptr;  // taken: a duplicate id gets a runtime of its own
      }
      break;
    }
    // A null slot marks a shot that still needs a runtime.
    runtimes_.Append(kept);
  }
  // With several shots to open, every slot first gets an idle runtime, so that the table is
  // whole while the real opens run.
  int32_t empty = 0;
  for (ShotRuntime* runtime : runtimes_) empty += runtime == nullptr;
  if (empty > 1) {
    for (int32_t j = 0; j < shots; ++j) {
      if (runtimes_[j]) continue;
      runtimes_[j] = new ShotRuntime(scene, j);
      // Opening on empty names gives a NullReader. The pass below then keeps it when the shot has
      // no footage name, and reopens it on the real names otherwise.
      runtimes_[j]->Open(StringBuf(), StringBuf());
    }
  }
  for (int32_t j = 0; j < shots; ++j) {
    // A single gap gets its runtime only here.
    if (!runtimes_[j]) runtimes_[j] = new ShotRuntime(scene, j);
    if (!KeepsItsFootage(*runtimes_[j], scene, j)) OpenOnShotNames(runtimes_[j], scene, j);
  }
  for (ShotRuntime* runtime : old) delete runtime;
  // Makes every slot's runtime carry its own index once all opens are done.
  for (int32_t j = 0; j < shots; ++j) runtimes_[j]->set_shot(j);
}

void ShotRuntimeTable::Clear() {
  for (ShotRuntime* runtime : runtimes_) delete runtime;
  runtimes_.Clear();
}

void ShotRuntimeTable::ReopenShot(int32_t shot) {
  ShotRuntime* old = Find(shot);
  // A missing runtime is a failed check. Without a scene there is nothing to reopen.
  if (!MOLT_CHECK(old != nullptr) || !scene_) return;
  if (Fetcher* fetcher = old->fetcher()) fetcher->cache().Clear();
  delete old;
  // The slot is cleared before the new runtime exists so that the table never points at a deleted
  // one.
  runtimes_[shot] = nullptr;
  auto* runtime = new ShotRuntime(*scene_, shot);
  runtimes_[shot] = runtime;
  OpenOnShotNames(runtime, *scene_, shot);
}

ShotRuntime* ShotRuntimeTable::At(int shot) const {
  // The text of the growable table's own bounds check.
  const int idx = shot;
  const int32_t cnt = runtimes_.Count();
  // The unsigned compare also rejects negatives, since -1 becomes huge. Unlike Find, a bad index
  // here is a failed check.
  if (!MOLT_CHECK((unsigned int)idx < (unsigned int)cnt)) return nullptr;
  return runtimes_[shot];
}

ShotRuntime* ShotRuntimeTable::Find(int shot) const {
  // Out of range gives null silently. The reader facts and cache entry points use this lookup,
  // while the image entry points use At.
  return shot >= 0 && shot < runtimes_.Count() ? runtimes_[shot] : nullptr;
}

ImgBuffer* ShotRuntimeTable::FetchFrame(int shot, int32_t frame, int32_t interactive) const {
  ShotRuntime* runtime = At(shot);
  // A bad index still returns a buffer: an empty default-size placeholder.
  if (!runtime) return new EmptyImgBuffer(ShotRuntime::kDefaultWidth, ShotRuntime::kDefaultHeight);
  return runtime->FetchFrame(frame, interactive);
}

int32_t ShotRuntimeTable::Width(int shot) const {
  ShotRuntime* runtime = At(shot);
  return runtime ? runtime->Width() : ShotRuntime::kDefaultWidth;
}

int32_t ShotRuntimeTable::Height(int shot) const {
  ShotRuntime* runtime = At(shot);
  return runtime ? runtime->Height() : ShotRuntime::kDefaultHeight;
}

void ShotRuntimeTable::FrameSize(int shot, int32_t* width, int32_t* height) const {
  *width = ShotRuntime::kDefaultWidth;
  *height = ShotRuntime::kDefaultHeight;
  // Defaults are set first, so a failed lookup leaves them in place.
  if (ShotRuntime* runtime = At(shot)) runtime->FrameSize(width, height);
}

int32_t ShotRuntimeTable::ReaderWidth(int shot) const {
  ShotRuntime* runtime = Find(shot);
  // A missing runtime reports 0 here, not the default sizes.
  return runtime ? runtime->ReaderWidth() : 0;
}

int32_t ShotRuntimeTable::ReaderHeight(int shot) const {
  ShotRuntime* runtime = Find(shot);
  return runtime ? runtime->ReaderHeight() : 0;
}

int32_t ShotRuntimeTable::ReaderFrameCount(int shot) const {
  ShotRuntime* runtime = Find(shot);
  return runtime ? runtime->ReaderFrameCount() : 0;
}

int32_t ShotRuntimeTable::FirstFileNumber(int shot) const {
  ShotRuntime* runtime = Find(shot);
  return runtime ? runtime->FirstFileNumber() : 0;
}

int32_t ShotRuntimeTable::CheckCachedFrames(int shot, bool evict) const {
  ShotRuntime* runtime = Find(shot);
  return runtime ? runtime->CheckCachedFrames(evict) : 0;
}

void ShotRuntimeTable::DropUnwantedReads(int shot) const {
  if (ShotRuntime* runtime = Find(shot)) runtime->DropUnwantedReads();
}

void ShotRuntimeTable::SetSourceMemo(int shot, bool on) const {
  if (ShotRuntime* runtime = Find(shot)) runtime->SetSourceMemo(on);
}

void ShotRuntimeTable::CachePresence(int shot, std::vector<uint8_t>* out) const {
  // Cleared first, so a missing runtime yields an empty presence.
  out->clear();
  if (ShotRuntime* runtime = Find(shot)) runtime->CachePresence(out);
}

bool ShotRuntimeTable::DiskCacheStatus(int shot, StringBuf* text) const {
  ShotRuntime* runtime = Find(shot);
  return runtime && runtime->DiskCacheStatus(text);
}

void ShotRuntimeTable::ForgetDiskCache(int shot) const {
  if (ShotRuntime* runtime = Find(shot)) runtime->ForgetDiskCache();
}

double ShotRuntimeTable::PixelAspect(int shot) const {
  int32_t w = ShotRuntime::kDefaultWidth, h = ShotRuntime::kDefaultHeight;
  if (ShotRuntime* runtime = At(shot)) runtime->FrameSize(&w, &h);
  const double aspect = scene_ ? SafeStoreDouble(*scene_, 0, SHOT, shot, SHOT_ASPECT) : 0;
  // For example, a stored aspect of 2.0 on a 100 x 50 frame gives 1.0. A zero width returns the
  // stored aspect unchanged.
  return w > 0 ? aspect * h / w : aspect;
}

int32_t ShotRuntimeTable::FrameMetaCount(int shot, int32_t frame) const {
  ShotRuntime* runtime = At(shot);
  if (!runtime) return 0;
  ImgBuffer* image = runtime->FetchFrame(frame, 0);
  if (!image) return 0;
  const int32_t count = image->MetaCount();
  image->Release();
  return count;
}

void ShotRuntimeTable::FrameMetaValue(int shot, int32_t frame, const char* key,
                                      StringBuf* out) const {
  out->Clear();
  ShotRuntime* runtime = At(shot);
  if (!runtime) return;
  ImgBuffer* image = runtime->FetchFrame(frame, 0);
  if (!image) return;
  // The value is copied before the release, since its text may belong to the image.
  out->AssignText(image->MetaValue(key));
  image->Release();
}

// When the image's own bits can be shared, out->bits points into that image and the image is
// returned; the caller must keep it until the bitmap is done and then release it. Every other path
// fills out with a built bitmap and returns null.
ImgBuffer* ShotRuntimeTable::GetDIB(int shot, int32_t frame, DisplayBitmap* out) const {
  ShotRuntime* runtime = At(shot);
  if (!runtime) {
    EmptyImgBuffer empty(ShotRuntime::kDefaultWidth, ShotRuntime::kDefaultHeight);
    MakeDIB24(empty, frame, 0, out);
    return nullptr;
  }
  const int32_t mode = scene_ ? SafeStoreInt(*scene_, 0, SHOT, shot, SHOT_INTLC) : 0;
  // Any usable field mode goes through the runtime's builder, which is given the interlace mode.
  if (UsableFieldMode(mode) != 0) {
    runtime->GetDIB(frame, out);
    return nullptr;
  }
  ImgBuffer* image = runtime->FetchFrame(frame, 0);
  if (image && image->DIBBits()) {
    out->header = DibHeader(image->Wid(), image->Hei(), 24);
    out->bits = image->DIBBits();
    return image;
  }
  if (image) {
    MakeDIB24(*image, frame, 0, out);
    image->Release();
  } else {
    // A null image, possible under raw caching, is rebuilt from the runtime's empty placeholder.
    runtime->GetDIB(frame, out);
  }
  return nullptr;
}

int32_t FrameNumberBase(const SceneStore& scene, const ShotRuntimeTable& runtimes, int shot) {
  // A shot that matches file numbers uses its reader's first file number, in working frames.
  // Otherwise the preference's start frame is used.
  if (SafeStoreInt(scene, 0, SHOT, shot, kShotMatchFramesAttr)) {
    const ShotRuntime* runtime = runtimes.Find(shot);
    return runtime ? runtime->FirstFileNumber() : 0;
  }
  return PrefInt(PREF_STARTFRM);
}

void UseFrameNumberBase(const SceneStore& scene, const ShotRuntimeTable& runtimes, int shot) {
  // Publishes the base for ProgramFrameNumberBase.
  frame_number_base.store(FrameNumberBase(scene, runtimes, shot));
}

int32_t ProgramFrameNumberBase() { return frame_number_base.load(); }

}  // namespace molt
