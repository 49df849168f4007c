// Shot runtimes: what is open for each shot while the program runs. The scene store holds what
// a shot is (its attributes); its ShotRuntime holds its Reader, its Fetcher with the frame
// cache, and its separate-alpha description. ShotRuntimeTable is the scene document's table of
// them, one per shot in shot order, kept matched to the shots by unique id (shot attribute
// 105) so that a shot keeps its runtime (and its cached frames) while other shots come and go,
// and undo and redo of shot creation and deletion bring the table back in step.
//
// Opening shots: Rebuild (after a scene load, undo and redo of shot changes) opens every shot
// whose reader is not current, ReopenShot (after a shot's settings or footage changed) one
// shot; each goes through OpenShotReader, which asks the idle-reader cache and the installed
// reader factory (imaging/readers/reader_cache.h) for the footage's reader. A shot whose
// footage is missing opens as an empty shot of its saved size, or as a NullReader, so an open
// never fails: every frame is then an empty image.
//
// Frames: everything that wants a shot's images asks its runtime: FetchFrame (blocking),
// QueueDemand and QueuePrefetch (read-ahead), the working images (work_images.h) and the
// display bitmaps (display_bitmaps.h). Frame arguments are working frames (fields in field
// modes 1 and 2, two per source frame); readers, the fetcher and its cache count source frames.
//
// Threads: frames, sizes and cache facts may be asked from any thread. Opening, reopening,
// rebuilding and clearing run on the main thread, and no other thread may be using the
// affected runtime meanwhile.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/string_buf.h"
#include "foundation/tab.h"
#include "imaging/fetch/fetcher.h"
#include "imaging/readers/reader.h"
#include "imaging/sequences/sep_alpha.h"
#include "imaging/working/display_bitmaps.h"
#include "imaging/working/work_images.h"
#include "scene/scene_store.h"
#include "scene/shot_axs.h"
#include "scene/unique_id.h"

namespace molt {

// "Keep missing shot resolution": open a shot whose footage is missing as an empty shot of its
// saved size.
inline constexpr int32_t kKeepMissingRezPref = 485;

// The reader for a shot's footage name: a NullReader for an empty name; otherwise, when the
// file cannot be opened, "Keep missing shot resolution" is on and the shot has a saved size,
// the generated empty-shot name "empty_shot_<w>_<h>_<aspect>_<frames>_<rate>" replaces the
// name; then AcquireReader of the (possibly replaced) name.
Reader* OpenShotReader(const SceneStore& scene, int32_t shot, const StringBuf& name);

class ShotRuntime {
 public:
  // The frame size of a shot without a reader or without a frame to measure.
  static constexpr int32_t kDefaultWidth = 1920;
  static constexpr int32_t kDefaultHeight = 1080;
  // Frame count reported without a reader.
  static constexpr int32_t kDefaultFrameCount = 10;

  // A runtime for row `shot` of the scene (its id from attribute 105), not yet open: no
  // reader, no fetcher.
  ShotRuntime(SceneStore& scene, int32_t shot);
  // Deletes the fetcher (waiting for its workers), then gives the reader back to the
  // idle-reader cache (or deletes it when it did not come from there).
  ~ShotRuntime();
  ShotRuntime(const ShotRuntime&) = delete;
  ShotRuntime& operator=(const ShotRuntime&) = delete;

  // (Re)opens the footage: a new reader, separate alpha by the reader's kind, the disk-cache
  // wrapping, and a new fetcher over the shot's source frames. Returns the fetcher.
  Fetcher* Open(const StringBuf& footage_name, const StringBuf& alpha_name);
  // A reader exists, it was opened on the shot's SHOT_NAME and its file is unchanged on disk.
  bool ReaderIsCurrent() const;

  UniqueId uid() const { return uid_; }
  int32_t shot() const { return shot_; }
  void set_shot(int32_t shot) { shot_ = shot; }
  Reader* reader() const { return reader_; }
  Fetcher* fetcher() const { return fetcher_.get(); }
  const StringBuf& footage_name() const { return footage_name_; }
  const StringBuf& alpha_name() const { return alpha_name_; }
  const SepAlpha& sep_alpha() const { return sep_alpha_; }

  // ---- Frames (runtime_frames.cc)

  // The working image of the frame with one reference for the caller; an empty 1920 x 1080
  // image without a fetcher. With raw caching on, the late processing stage is applied to
  // the cached image here (interactive is passed to it).
  ImgBuffer* FetchFrame(int32_t frame, int32_t interactive);
  // Source frame `index` straight from the reader (no alpha, the shot's source depth and range
  // adjustment), bypassing the fetcher and its cache, but not its read gate. Null without a
  // reader.
  ImgBuffer* ReadSourceFrame(int32_t index);
  // Read-ahead of working frame `frame` (fetcher.h).
  bool QueueDemand(int32_t frame);
  bool QueuePrefetch(int32_t frame);

  // Working images and display bitmaps of a frame (work_images.h, display_bitmaps.h).
  std::unique_ptr<RGB16Image> RGB16WorkImage(int32_t frame, const ImgRect* window);
  std::unique_ptr<Grey16Image> GreyWorkImage(int32_t frame, std::unique_ptr<Grey16Image> reuse);
  std::unique_ptr<RGB8Image> RGB8WorkImage(int32_t frame, const ImgRect* window,
                                           std::unique_ptr<RGB8Image> reuse);
  void GetDIB(int32_t frame, DisplayBitmap* out);
  void GetDIB32(int32_t frame, int32_t flags, DisplayBitmap* out);

  // ---- Facts (runtime_facts.cc)

  // 2 in field modes 1 and 2, else 1.
  int32_t FieldsPerFrame() const;
  // The size of the lowest cached frame, else of the frame fetched for the shot's start;
  // 1920 x 1080 without a fetcher.
  void FrameSize(int32_t* width, int32_t* height);
  int32_t Width();
  int32_t Height();
  int32_t ReaderWidth() const;
  int32_t ReaderHeight() const;
  int32_t ReaderFrameCount() const;
  // Reader frames x fields per frame.
  int32_t FrameCount() const;
  // SHOT_FRAMECNT x fields per frame.
  int32_t StoredFrameCount() const;
  // The number in the first frame's file name x fields per frame; 0 without a reader.
  int32_t FirstFileNumber() const;
  // The footage file of working frame `frame`, or of its separate alpha image, from malloc;
  // null without a reader, out of range, or when there is none.
  char* FrameFileName(int32_t frame) const;
  char* FrameSourceName(int32_t frame) const;
  // The pixel centres of the frame's valid area in -1 .. 1 coordinates: x0, y0, x1, y1.
  void ValidRegion(int32_t frame, double out[4]);

  // ---- Cache (runtime_facts.cc)

  int32_t CheckCachedFrames(bool evict);
  void DropUnwantedReads();
  void SetSourceMemo(bool on);
  // Copies the cache's presence bytes; empty without a fetcher.
  void CachePresence(std::vector<uint8_t>* out) const;
  // For a disk-cache reader: its size and how much of the shot and of the active range is on
  // disk, and true; false for any other reader.
  bool DiskCacheStatus(StringBuf* text) const;
  void ForgetDiskCache();

 private:
  // A request for working frame `frame` at a stage.
  FetchRequest Request(int32_t frame, int32_t stage) const;
  int32_t ShotInt(int32_t attribute, int32_t fallback) const;
  void DisposeReader();

  SceneStore* scene_;
  ShotAxs shots_;  // the view through which frame requests read the shot row
  int32_t shot_;
  UniqueId uid_;
  StringBuf footage_name_;
  StringBuf alpha_name_;
  std::unique_ptr<Fetcher> fetcher_;
  Reader* reader_ = nullptr;  // owned while open
  SepAlpha sep_alpha_;
};

class ShotRuntimeTable {
 public:
  ShotRuntimeTable() = default;
  ~ShotRuntimeTable() { Clear(); }
  ShotRuntimeTable(const ShotRuntimeTable&) = delete;
  ShotRuntimeTable& operator=(const ShotRuntimeTable&) = delete;

  // Re-matches the runtimes to the scene's shots by unique id: a shot whose runtime is current
  // keeps it (moved to the shot's place; a shot without footage keeps its runtime too),
  // others get a new runtime opened on their footage, and runtimes of shots that are gone are
  // deleted. Remembers the scene for the operations below.
  void Rebuild(SceneStore& scene);
  // Deletes every runtime; the next Rebuild makes them again.
  void Clear();
  // Drops the shot's cached frames and opens it anew on its SHOT_NAME and alpha name.
  void ReopenShot(int32_t shot);

  int32_t Count() const { return runtimes_.Count(); }
  // The runtime of a shot; an index outside the table is a failed check and gives null.
  ShotRuntime* At(int shot) const;
  // The runtime, or null without a report for an index outside the table.
  ShotRuntime* Find(int shot) const;

  // ---- Shot-indexed entry points

  // The shot's working frame (one reference for the caller); an empty 1920 x 1080 image for
  // a shot without a runtime.
  ImgBuffer* FetchFrame(int shot, int32_t frame, int32_t interactive) const;
  // The shot's image size: its runtime's, or the default for a shot without one.
  int32_t Width(int shot) const;
  int32_t Height(int shot) const;
  void FrameSize(int shot, int32_t* width, int32_t* height) const;
  // 0 for an index outside the table.
  int32_t ReaderWidth(int shot) const;
  int32_t ReaderHeight(int shot) const;
  int32_t ReaderFrameCount(int shot) const;
  int32_t FirstFileNumber(int shot) const;
  int32_t CheckCachedFrames(int shot, bool evict) const;
  void DropUnwantedReads(int shot) const;
  void SetSourceMemo(int shot, bool on) const;
  void CachePresence(int shot, std::vector<uint8_t>* out) const;
  bool DiskCacheStatus(int shot, StringBuf* text) const;
  void ForgetDiskCache(int shot) const;
  // Aspect x frame height / frame width (1920 x 1080 when nothing can be read).
  double PixelAspect(int shot) const;
  // The metadata of the fetched frame: its number of pairs (0 when no image comes back), and
  // the value of one key (empty when none).
  int32_t FrameMetaCount(int shot, int32_t frame) const;
  void FrameMetaValue(int shot, int32_t frame, const char* key, StringBuf* out) const;
  // The progressive frame's own pixels when it is a 24-bit bitmap: the image is returned
  // (the caller releases it after drawing) and `out` points at its pixels. Otherwise the frame
  // is converted into `out` and null is returned; interlaced shots always convert.
  ImgBuffer* GetDIB(int shot, int32_t frame, DisplayBitmap* out) const;
  // The tracking image of a window (magnified coordinates) of a frame: magnified 4 or 8 times
  // as the shot's SHOT_HIREZ and SHOT_SUPVFILT say (working/magnify.h), or the plain 16-bit
  // working image of the window for any other factor. The frame's size is taken from the
  // runtime when known_width is 0 or less. `reuse` may be an earlier result.
  std::unique_ptr<RGB16Image> GetTrackImage(int shot, int32_t frame, const ImgRect& window,
                                            int32_t known_width, int32_t known_height,
                                            std::unique_ptr<RGB16Image> reuse) const;

 private:
  SceneStore* scene_ = nullptr;
  Tab<ShotRuntime*> runtimes_;  // owned
};

// The number shown for a shot's first frame: the first footage file's number (doubled in
// field modes 1 and 2) when the shot numbers its frames as its files do (shot attribute 136),
// else preference 16 (first1).
int32_t FrameNumberBase(const SceneStore& scene, const ShotRuntimeTable& runtimes, int shot);
// Stores that number as the program-wide frame-number base of frame displays.
void UseFrameNumberBase(const SceneStore& scene, const ShotRuntimeTable& runtimes, int shot);
int32_t ProgramFrameNumberBase();

}  // namespace molt
