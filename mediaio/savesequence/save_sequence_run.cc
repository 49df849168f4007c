// The run of Save Sequence: frames fetched from the shot's runtime, converted as the choices
// ask, and written through the writer, serially or one frame a chunk on the pool.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/error_log.h"
#include "foundation/thread_pool.h"
#include "imaging/buffers/buffer_create.h"
#include "imaging/buffers/placeholder_buffers.h"
#include "imaging/sequences/file_numbers.h"
#include "imaging/shot_runtime.h"
#include "imaging/shots/shot_reads.h"
#include "mediaio/factory/writer_factory.h"
#include "mediaio/output/movie_output.h"
#include "mediaio/savesequence/save_sequence.h"
#include "scene/shot_attr_numbers.h"

namespace molt {

namespace {

// Writes a shot's frames through a BaseMovieOutput. SaveSequenceRun makes the writer from the
// output extension and passes it to SaveSequenceRunWith, which opens it, builds a SaveSeqTask,
// runs it serially or one frame a chunk on the pool, and then closes it. The task fixes the frame
// range and the output names when it is constructed. Each Run fetches, converts, burns in through
// this global hook when one is set, and writes, updating the shared progress atomics.
BurnInFn g_burn_in = nullptr;

constexpr int32_t kReadAhead = 16;

constexpr const char* kOpenFailed = "ERROR: Couldn't open the file for writing!";
constexpr const char* kWriteFailed = "ERROR: Couldn't write a frame successfully, aborting!";
constexpr const char* kCloseFailed = "ERROR: File didn't close successfully, data loss likely.";

// A new 8-bit image of the frame, with its alpha when it has one or `with_alpha` asks (then
// opaque): what the mesh composite gives when no mesh covers a pixel.
ImgBuffer* EightBitCopy(const ImgBuffer& src, bool with_alpha) {
  const int32_t w = src.Wid(), h = src.Hei();
  ImgBuffer* out = NewGeneric24OrEmpty(w, h, nullptr);
  // Alpha is copied when the source has it; when only with_alpha asks for it, the row a keeps its
  // initial 255, so the copy is opaque.
  const bool alpha = src.AlphaMode() == 1 || with_alpha;
  if (alpha) out->SetAlphaMode(1);
  std::vector<uint8_t> row(size_t(w) * 3), a(size_t(w), 255);
  for (int32_t y = 0; y < h; ++y) {
    src.GetRowRGB24(0, y, w, row.data());
    out->SetRowRGB24(0, y, w, row.data());
    if (alpha) {
      if (src.AlphaMode() == 1) src.GetAlphaRow(0, y, w, a.data());
      out->SetAlphaRow(0, y, w, a.data());
    }
  }
  return out;
}

// The matte as a grey image: the frame's own alpha, or white where it has none (no roto or
// key is drawn here).
ImgBuffer* MatteImage(const ImgBuffer& frame, int32_t w, int32_t h) {
  ImgBuffer* out = NewGeneric24OrEmpty(w, h, nullptr);
  std::vector<uint8_t> a(size_t(w), 255), rgb(size_t(w) * 3);
  // The frame's alpha is used only when it covers the whole w x h area; otherwise a stays all 255
  // and the matte is white.
  const bool has = frame.AlphaMode() == 1 && frame.Wid() >= w && frame.Hei() >= h;
  for (int32_t y = 0; y < h; ++y) {
    if (has) frame.GetAlphaRow(0, y, w, a.data());
    for (int32_t x = 0; x < w; ++x) rgb[3 * x] = rgb[3 * x + 1] = rgb[3 * x + 2] = a[x];
    out->SetRowRGB24(0, y, w, rgb.data());
  }
  return out;
}

// Frames are indexed by their shot frame number: names_[f] is the file for frame f, and an empty
// name marks a frame to skip.
class SaveSeqTask : public ParallelTask {
 public:
  SaveSeqTask(SceneStore& scene, ShotRuntimeTable& runtimes, SaveSeqSettings& s, BaseMovieOutput* writer,
              const std::string& out_path, SaveSeqProgress& progress, bool meshes)
      : s_(s), runtime_(runtimes.Find(s.spec.shotIndex)), writer_(writer), progress_(progress),
        meshes_(meshes) {
    ShotReads reads(scene, s.spec.shotIndex);
    first_ = reads.Int(SHOT_START);
    last_ = reads.Int(SHOT_END);
    // The end is clamped to the footage, so end 9 on a 5-frame runtime becomes 4; a negative start
    // becomes 0.
    if (runtime_) last_ = std::min(last_, runtime_->FrameCount() - 1);
    if (first_ < 0) first_ = 0;
    const int32_t interlace = reads.Int(SHOT_INTLC);
    if (last_ >= first_) names_.resize(size_t(last_) + 1);
    char name[kNameBufferSize];
    std::snprintf(name, sizeof name, "%s", out_path.c_str());
    // Interlace 1 or 2 writes every second frame while the names step by one: frames 0, 2 and 4
    // get consecutive numbers and the odd frames keep empty names. A cancel here leaves all later
    // frames nameless.
    for (int32_t f = first_; f <= last_ && !progress.cancel.load(); f += (interlace == 1 || interlace == 2) ? 2 : 1) {
      names_[f] = name;
      IncrementFileNumberInPlace(name);
    }
    // Alpha alone, with no meshes, for a writer whose AlphaSupport is not 2, goes out as a grey
    // matte in a colour-only file. The settings are switched here and switched back by the
    // destructor.
    if (!s.spec.wantColour && !meshes && s.spec.wantAlpha && writer->AlphaSupport() != 2) {
      matte_ = true;
      s.spec.wantColour = 1, s.spec.wantAlpha = 0;
    }
  }
  ~SaveSeqTask() override {
    if (matte_) s_.spec.wantColour = 0, s_.spec.wantAlpha = 1;
  }

  int32_t first() const { return first_; }
  int32_t last() const { return last_; }

  void Run(int32_t start, int32_t count, int32_t) override {
    for (int32_t f = start; f < start + count; ++f) {
      if (progress_.cancel.load()) return;
      if (f >= static_cast<int32_t>(names_.size()) || names_[f].empty()) continue;
      progress_.frame.store(f);
      // The percent comes from the frame's place in the range: first 0, last 3 and frame 2 give 2
      // * 100 / 4 = 50.
      progress_.percent.store(float(f - first_) * 100.0f / float(last_ - first_ + 1));
      if (s_.prefetch && runtime_ && f + kReadAhead <= last_) runtime_->QueueDemand(f + kReadAhead);
      ImgBuffer* image = Frame(f);
      // The hook may return a new image and then owns the old one; whatever it returns is released
      // after the write.
      if (g_burn_in) image = g_burn_in(s_.spec.shotIndex, f, image);
      const bool ok = image && writer_->WriteFrame(names_[f].c_str(), image) != 0;
      if (image) image->Release();
      if (!ok) {
        WriteErrorLog(kWriteFailed);
        progress_.failedFrames.fetch_add(1);
        return;  // serially the whole run, on the pool this frame's chunk
      }
      written_.fetch_add(1);
    }
  }

  int32_t written() const { return written_.load(); }

 private:
  ImgBuffer* Fetch(int32_t f) {
    if (!runtime_) return new EmptyImgBuffer(s_.spec.width, s_.spec.height);
    return runtime_->FetchFrame(f, 0);
  }

  // Returns an image the caller owns. Meshes without colour write a black 8-bit frame and fetch
  // nothing. Meshes with colour convert the fetched frame to 8 bits. Otherwise the fetched frame
  // is written as it is.
  ImgBuffer* Frame(int32_t f) {
    if (matte_) {
      ImgBuffer* frame = Fetch(f);
      ImgBuffer* matte = MatteImage(*frame, s_.spec.width, s_.spec.height);
      frame->Release();
      return matte;
    }
    if (meshes_ && !s_.spec.wantColour) {
      auto* black = new BlackImgBuffer(s_.spec.width, s_.spec.height);
      ImgBuffer* out = EightBitCopy(*black, s_.spec.wantAlpha != 0);
      black->Release();
      return out;
    }
    ImgBuffer* frame = Fetch(f);
    if (!meshes_) return frame;
    ImgBuffer* out = EightBitCopy(*frame, s_.spec.wantAlpha != 0);
    frame->Release();
    return out;
  }

  SaveSeqSettings& s_;
  ShotRuntime* runtime_;
  BaseMovieOutput* writer_;
  SaveSeqProgress& progress_;
  bool meshes_;
  bool matte_ = false;
  int32_t first_ = 0, last_ = -1;
  std::vector<std::string> names_;
  std::atomic<int32_t> written_{0};
};

}  // namespace

void SetSaveSequenceBurnIn(BurnInFn burn_in) { g_burn_in = burn_in; }

SaveSeqResult SaveSequenceRun(SceneStore& scene, ShotRuntimeTable& runtimes, SaveSeqSettings& s,
                              SaveSeqProgress& progress) {
  const std::string ext = OutputExtension(s.spec.path.Text());
  std::unique_ptr<BaseMovieOutput> writer(ext.empty() ? nullptr : NewMovieOutputOfType(ext.c_str()));
  if (!writer) return {};
  writer->EditSettings(nullptr, s.spec.settings);
  return SaveSequenceRunWith(scene, runtimes, s, progress, writer.get());
}

SaveSeqResult SaveSequenceRunWith(SceneStore& scene, ShotRuntimeTable& runtimes, SaveSeqSettings& s,
                                  SaveSeqProgress& progress, BaseMovieOutput* writer_in) {
  SaveSeqResult result;
  const std::string ext = OutputExtension(s.spec.path.Text());
  BaseMovieOutput* writer = writer_in;
  // A writer that cannot write alpha alone is opened colour-only. wantAlpha is restored right
  // after Open, so the task still sees the alpha-only choice and writes the matte.
  const bool alpha_only = s.spec.wantAlpha && !s.spec.wantColour && writer->AlphaSupport() != 2;
  const int32_t want_alpha = s.spec.wantAlpha;
  if (alpha_only) s.spec.wantAlpha = 0;
  const bool opened = writer->Open(s.spec) != 0;
  s.spec.wantAlpha = want_alpha;
  if (!opened) {
    WriteErrorLog(kOpenFailed);
    return result;
  }
  // The path's extension is replaced by the writer's own: 'graded.0001.png' becomes 'graded.0001.'
  // plus Extension(). A path with no extension gets a '.' first.
  std::string out_path = s.spec.path.Text();
  if (ext.empty()) out_path += '.';
  out_path.resize(out_path.size() - ext.size());
  out_path += writer->Extension();
  progress.failedFrames.store(0);
  progress.numberBase.store(FrameNumberBase(scene, runtimes, s.spec.shotIndex));
  // Movies and mesh output always run serially on the caller's thread.
  const bool parallel = PoolWorkerCount() > 0 && !writer->IsMovie() && writer->ParallelSafe() && !s.wantMeshes;
  {
    // The block is scoped so the task's destructor restores the settings before Close and before
    // the caller sees them.
    SaveSeqTask task(scene, runtimes, s, writer, out_path, progress, s.wantMeshes != 0);
    const int32_t count = task.last() - task.first() + 1;
    if (s.prefetch && count > 0)
      if (ShotRuntime* runtime = runtimes.Find(s.spec.shotIndex))
        for (int32_t f = task.first(); f < std::min(task.first() + kReadAhead, task.last()); ++f) runtime->QueueDemand(f);
    if (count > 0) {
      if (parallel) ParallelFor(task, task.first(), count, 1);
      else task.Run(task.first(), count, 0);
    }
    result.written = task.written();
  }
  result.failed = progress.failedFrames.load();
  const bool cancelled = progress.cancel.load() != 0;
  if (cancelled) runtimes.DropUnwantedReads(s.spec.shotIndex);
  const bool closed = writer->Close() != 0;
  if (!closed) WriteErrorLog(kCloseFailed);
  result.ok = closed && result.failed == 0 && !cancelled;
  // A movie is shown only when it was written whole.
  result.openAfter = result.ok && writer->IsMovie();
  return result;
}

}  // namespace molt
