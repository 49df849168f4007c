// Save Sequence: writing the processed frames of one shot (the preprocessor's output) to an
// image sequence or a movie through a writer chosen by the output file's extension. This is the
// run behind the "Save Processed Image Sequence" dialog, headless: the settings stored with the
// shot, the checks of Start, an optional prepset applied for the run only, and the run itself
// (in parallel, one frame a chunk, when the writer allows it). Progress and cancellation are
// atomics shared with whoever watches the run.
//
// Of the overlays, the frame-number burn-in is a hook the views install (without one frames
// are written as they are), and meshes take their least form: the frame converted to 8 bits a
// channel as the mesh composite gives it, with no meshes drawn.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "foundation/string_buf.h"
#include "mediaio/output/output_spec.h"
#include "scene/scene_store.h"

namespace molt {

class ImgBuffer;
class ShotRuntimeTable;

struct SaveSeqSettings {
  OutputSpec spec;
  int32_t wantMeshes = 0;
  StringBuf prepsetName;
  // The document's prefetch setting: reads are queued 16 frames ahead of the writing.
  bool prefetch = true;
};

struct SaveSeqProgress {
  std::atomic<int32_t> frame{0};       // the frame being written
  std::atomic<int32_t> numberBase{0};  // the shot's frame-number base
  std::atomic<float> percent{0};
  std::atomic<int32_t> cancel{0};
  std::atomic<int32_t> failedFrames{0};
};

struct SaveSeqResult {
  bool ok = false;          // opened, every frame written, closed
  bool openAfter = false;   // a finished movie, to be shown to the user
  int32_t written = 0;
  int32_t failed = 0;       // frames whose write failed
};

// The extension of an output path: the text after the last '.', when it holds a character
// that is not a digit and no folder separator comes after the dot; else empty.
std::string OutputExtension(const char* path);

// Fills the settings from the shot: path (78), writer settings (80, or preference 300),
// "imp: colour,alpha,meshes,<prepset>" (79), size, pixel aspect and rate.
void LoadSaveSeqSettings(SceneStore& scene, ShotRuntimeTable& runtimes, int32_t shot, SaveSeqSettings* s);
// Stores them with the shot when they changed (undo unit "Save Sequence Settings"; the store
// must not be holding), and makes the settings text the default when preference 454 says so.
void StoreSaveSeqSettings(SceneStore& scene, const SaveSeqSettings& s);

// The checks of Start: "" when the run may begin, else the message to show (titled "Save
// Sequence"). The settings may be adjusted for a writer that cannot write alpha alone.
std::string CheckSaveSequence(SaveSeqSettings* s);

// The run (on the caller's thread; parallel frames on the pool). Failures of open, of any
// frame and of close are written to the error log and make the result not ok.
SaveSeqResult SaveSequenceRun(SceneStore& scene, ShotRuntimeTable& runtimes, SaveSeqSettings& s,
                              SaveSeqProgress& progress);

// The run through a writer the caller made (and deletes), whose settings it has parsed.
class BaseMovieOutput;
SaveSeqResult SaveSequenceRunWith(SceneStore& scene, ShotRuntimeTable& runtimes, SaveSeqSettings& s,
                                  SaveSeqProgress& progress, BaseMovieOutput* writer);

// Start to finish as the dialog's Start does: check, store the settings, apply the named
// prepset for the run (undone afterwards), run. `message` receives a check's refusal.
SaveSeqResult RunSaveSequence(SceneStore& scene, ShotRuntimeTable& runtimes, SaveSeqSettings& s,
                              SaveSeqProgress& progress, std::string* message);

// The burn-in of the views: the image to write for a frame (the same or a new one; the old one
// is then the hook's to release). Null: no burn-in.
using BurnInFn = ImgBuffer* (*)(int32_t shot, int32_t frame, ImgBuffer* image);
void SetSaveSequenceBurnIn(BurnInFn burn_in);

}  // namespace molt
