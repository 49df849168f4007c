// Opening a shot's footage: the reader (with the empty-shot stand-in for missing footage), the
// separate alpha, the disk cache and the fetcher; see shot_runtime.h.
#include <algorithm>
#include <climits>
#include <cstdio>

#include "foundation/check.h"
#include "imaging/readers/disk_cache_seam.h"
#include "imaging/readers/placeholder_readers.h"
#include "imaging/readers/reader_cache.h"
#include "imaging/shot_runtime.h"
#include "scene/pref_store.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_text.h"
#include "scene/store_values.h"

namespace molt {

namespace {

// The file part of a name: after a leading drive ("X:") and after the last slash or backslash.
const char* FilePart(const char* name) {
  // For example, "C:dir\a.png" gives "a.png", and a name ending in a slash gives an empty part.
  const char* part = name;
  // name[1] is read only after name[0] is found non-zero, so a one-character name stays in bounds.
  if (name[0] && name[1] == ':') part = name + 2;
  for (const char* c = part; *c; ++c)
    if (*c == '/' || *c == '\\') part = c + 1;
  return part;
}

bool CanOpenForReading(const char* name) {
  FILE* file = std::fopen(name, "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

int32_t FieldsOf(const SceneStore& scene, int32_t shot) {
  const int32_t mode = SafeStoreInt(scene, 0, SHOT, shot, SHOT_INTLC);
  return mode == 1 || mode == 2 ? 2 : 1;
}

}  // namespace

// An empty name gives a NullReader. An unreadable file on a real shot becomes an "empty_shot" name
// carrying the saved size, aspect, working frame count and rate, but only when the preference is
// on and both saved sizes are positive. Otherwise the original name goes to AcquireReader even if
// it cannot be opened.
Reader* OpenShotReader(const SceneStore& scene, int32_t shot, const StringBuf& name) {
  if (name.Empty()) return new NullReader;
  StringBuf chosen(name);
  if (!IsEmptyShotName(FilePart(name.Text())) && shot >= 0 && !CanOpenForReading(name.Text())) {
    const int32_t width = SafeStoreInt(scene, 0, SHOT, shot, kShotSavedWidthAttr);
    const int32_t height = SafeStoreInt(scene, 0, SHOT, shot, kShotSavedHeightAttr);
    if (PrefInt(kKeepMissingRezPref) && width > 0 && height > 0) {
      // The count is computed in 64 bits and clamped to the int32 range for %d.
      const int64_t frames =
          int64_t{SafeStoreInt(scene, 0, SHOT, shot, SHOT_FRAMECNT)} * FieldsOf(scene, shot);
      chosen.Format("empty_shot_%d_%d_%lg_%d_%lg", width, height,
                    SafeStoreDouble(scene, 0, SHOT, shot, SHOT_REFASP),
                    static_cast<int32_t>(std::clamp<int64_t>(frames, INT32_MIN, INT32_MAX)),
                    SafeStoreDouble(scene, 0, SHOT, shot, SHOT_RATE));
    }
  }
  return AcquireReader(chosen);
}

// The uid is read once here. There is no reader or fetcher until Open.
ShotRuntime::ShotRuntime(SceneStore& scene, int32_t shot)
    : scene_(&scene),
      shots_(&scene, PrefStore()),
      shot_(shot),
      uid_(SafeStoreId(scene, 0, SHOT, shot, kShotUidAttr)) {}

ShotRuntime::~ShotRuntime() {
  fetcher_.reset();  // its workers may be reading through the reader
  DisposeReader();
}

// Readers that report a client go back through ReleaseReader; the rest are deleted here.
void ShotRuntime::DisposeReader() {
  if (!reader_) return;
  if (reader_->Client())
    ReleaseReader(reader_);
  else
    delete reader_;
  reader_ = nullptr;
}

Fetcher* ShotRuntime::Open(const StringBuf& footage_name, const StringBuf& alpha_name) {
  // The old fetcher goes first: its workers may still be reading through the old reader.
  fetcher_.reset();
  DisposeReader();
  footage_name_ = footage_name;
  alpha_name_ = alpha_name;
  reader_ = OpenShotReader(*scene_, shot_, footage_name_);

  // The separate alpha is reset before SetUp so nothing carries over from earlier footage. It is
  // set up with the type code of the reader before any disk-cache wrapping.
  sep_alpha_ = SepAlpha();
  sep_alpha_.SetUp(reader_->TypeCode(), footage_name_, alpha_name_);

  if (reader_->TypeCode() != kBaffReaderType) {
    // A null result from wrap keeps the plain reader.
    if (const DiskCacheServices* disk = DiskCache(); disk && disk->wrap) {
      if (Reader* wrapped = disk->wrap(reader_, footage_name_)) reader_ = wrapped;
    }
  }
  const int32_t f = FieldsPerFrame();
  // The count is in source frames: start 10 and end 29 interlaced give 14 - 5 + 1 = 10. An end
  // before the start clamps to 0.
  const int64_t frames = int64_t{ShotInt(SHOT_END, 0) / f} - ShotInt(SHOT_START, 0) / f + 1;
  fetcher_ = std::make_unique<Fetcher>(
      reader_, static_cast<int32_t>(std::clamp<int64_t>(frames, 0, INT32_MAX)), footage_name_,
      sep_alpha_);
  return fetcher_.get();
}

bool ShotRuntime::ReaderIsCurrent() const {
  if (!reader_) return false;
  StringBuf name;
  GetStoreText(*scene_, &name, SHOT, shot_, SHOT_NAME);
  // The reader counts as current only if it names the file the scene names now and that file is
  // unchanged on disk.
  return reader_->IsSameFile(name) && reader_->IsUnchangedOnDisk();
}

int32_t ShotRuntime::ShotInt(int32_t attribute, int32_t fallback) const {
  return SafeStoreInt(*scene_, fallback, SHOT, shot_, attribute);
}

int32_t ShotRuntime::FieldsPerFrame() const { return FieldsOf(*scene_, shot_); }

}  // namespace molt
