// The settings of Save Sequence kept with the shot, and the checks of Start.
#include <cstdio>
#include <memory>

#include "imaging/shot_runtime.h"
#include "imaging/shots/shot_reads.h"
#include "mediaio/factory/writer_factory.h"
#include "mediaio/output/movie_output.h"
#include "mediaio/savesequence/save_sequence.h"
#include "scene/datum_types.h"
#include "scene/pref_store.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_text.h"

namespace molt {

namespace {

// Keeps Save Sequence's choices in three text attributes of the shot and checks them before a run.
// LoadSaveSeqSettings fills SaveSeqSettings from the shot and its runtime, and
// StoreSaveSeqSettings writes them back. The colour, alpha, meshes and prepset choices travel as
// the single text that ImpText formats and the load parses.
constexpr int32_t kDefaultCompressionPref = 300;  // defaultImageOutCompression
constexpr int32_t kKeepLastPref = 454;            // ssKeepLast

StringBuf ImpText(const SaveSeqSettings& s) {
  StringBuf text;
  text.Format("imp: %d,%d,%d,<%s>", s.spec.wantColour, s.spec.wantAlpha, s.wantMeshes, s.prepsetName.Text());
  return text;
}

}  // namespace

// Scans from the end. A separator before any dot means no extension, and an extension made only of
// digits counts as none: 'graded.0001.png' gives 'png', while 'plate.0001' and 'name.' give empty.
std::string OutputExtension(const char* path) {
  std::string p = path ? path : "";
  for (size_t i = p.size(); i-- > 0;) {
    if (p[i] == '/' || p[i] == '\\') return {};
    if (p[i] == '.') {
      std::string ext = p.substr(i + 1);
      for (char c : ext)
        if (c < '0' || c > '9') return ext;
      return {};
    }
  }
  return {};
}

void LoadSaveSeqSettings(SceneStore& scene, ShotRuntimeTable& runtimes, int32_t shot, SaveSeqSettings* s) {
  ShotReads reads(scene, shot);
  OutputSpec& spec = s->spec;
  spec.document = &scene;
  spec.shotIndex = shot;
  runtimes.FrameSize(shot, &spec.width, &spec.height);
  // A runtime that reports no size falls back to 1920 x 1080.
  if (spec.width <= 0 || spec.height <= 0) spec.width = 1920, spec.height = 1080;
  spec.pixelAspect = runtimes.PixelAspect(shot);
  const int32_t interlace = reads.Int(SHOT_INTLC);
  // Interlace 1 or 2 halves the rate, e.g. 50 becomes 25, matching the run writing every second
  // frame.
  spec.frameRate = reads.Double(SHOT_RATE, 24) / (interlace == 1 || interlace == 2 ? 2 : 1);
  spec.path = reads.Text(SHOT_RENDER_FILE);
  spec.settings = reads.Text(SHOT_RENDER_COMPR);
  if (spec.settings.Empty()) spec.settings = PrefText(kDefaultCompressionPref);
  const StringBuf imp = reads.Text(SHOT_RENDER_SET);
  int colour = 1, alpha = 0, meshes = 0;
  char name[201] = "";
  // Fewer than three numbers restores all the defaults. Exactly three, as with 'imp: 1,0,0,<>'
  // where the empty brackets fail the bracket match, keeps an empty prepset name. Names are cut at
  // 200 characters.
  if (std::sscanf(imp.Text(), "imp: %d,%d,%d,<%200[^>]>", &colour, &alpha, &meshes, name) < 3) {
    colour = 1, alpha = 0, meshes = 0, name[0] = 0;
  }
  spec.wantColour = colour, spec.wantAlpha = alpha, spec.wantDepth = 0;
  s->wantMeshes = meshes;
  s->prepsetName.AssignText(name);
}

void StoreSaveSeqSettings(SceneStore& scene, const SaveSeqSettings& s) {
  const int32_t shot = s.spec.shotIndex;
  ShotReads reads(scene, shot);
  const StringBuf imp = ImpText(s);
  // All three texts are written in one undo unit when any one of them differs; when all match,
  // nothing is recorded.
  if (!(reads.Text(SHOT_RENDER_FILE) == s.spec.path) || !(reads.Text(SHOT_RENDER_COMPR) == s.spec.settings) ||
      !(reads.Text(SHOT_RENDER_SET) == imp)) {
    scene.UndoBegin();
    SetStoreText(scene, s.spec.path.Text(), SHOT, shot, SHOT_RENDER_FILE);
    SetStoreText(scene, s.spec.settings.Text(), SHOT, shot, SHOT_RENDER_COMPR);
    SetStoreText(scene, imp.Text(), SHOT, shot, SHOT_RENDER_SET);
    scene.UndoAccept("Save Sequence Settings");
  }
  // Preference 454 makes these writer settings the default that a shot with none falls back to on
  // load.
  if (!s.spec.settings.Empty() && !(s.spec.settings == PrefText(kDefaultCompressionPref)) && PrefInt(kKeepLastPref))
    SetPrefText(kDefaultCompressionPref, s.spec.settings.Text());
}

std::string CheckSaveSequence(SaveSeqSettings* s) {
  const std::string ext = OutputExtension(s->spec.path.Text());
  std::unique_ptr<BaseMovieOutput> writer(ext.empty() ? nullptr : NewMovieOutputOfType(ext.c_str()));
  if (!writer) return "Bad filename or extension";
  OutputSpec copy = s->spec;
  // The check adjusts a copy the same way the run does, so the settings themselves are left
  // unchanged.
  if (copy.wantAlpha && !copy.wantColour && writer->AlphaSupport() != 2) {
    copy.wantColour = 1;  // the matte goes out as a grey image
    copy.wantAlpha = 0;
  }
  const bool allowed = writer->CanWriteAlpha(copy) != 0;
  if (!s->spec.wantColour && !s->spec.wantAlpha && !s->wantMeshes) return "Nothing selected for output!";
  if (!allowed) return "Invalid channel selections for selected output file type";
  return {};
}

}  // namespace molt
