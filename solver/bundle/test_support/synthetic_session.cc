/*
 * Builds a headless synthetic solve for benchmarks: a temporary user folder with preference
 * defaults, a one-shot document with the spec's trackers, and a crank over a regular scene phase
 * on it. Reset refills the crank, and the destructor unwinds all of it.
 */
#include "solver/bundle/test_support/synthetic_session.h"

#include <stdlib.h>

#include <filesystem>

#include "foundation/app_folders.h"
#include "foundation/ui_services.h"
#include "panels/view_layouts.h"
#include "scene/document/scene_document.h"
#include "scene/pref_builder.h"
#include "scene/pref_machine.h"
#include "scene/pref_store.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"
#include "shell/vu_cache.h"
#include "solver/crank/crank.h"
#include "solver/crank/regular_scene_phase.h"

namespace molt {

struct SyntheticSession::Parts {
  HeadlessUi ui;
  std::unique_ptr<ScopedUi> scope;
  std::string folder;
  std::unique_ptr<SceneDocument> doc;
  std::unique_ptr<RegularScenePhase> phase;
  int32_t cancel = 0;
  std::unique_ptr<Crank> crank;
};

// The shot's range is stored before AddSyntheticTrackers, which needs the shot to cover the
// frames: 30 frames give 0 to 29. The destructor accepts the undo group opened here.
SyntheticSession::SyntheticSession(const SyntheticSpec& spec) : parts_(new Parts), spec_(spec) {
  Parts& p = *parts_;
  p.scope = std::make_unique<ScopedUi>(&p.ui);
  char pattern[] = "/tmp/molt_synthetic_XXXXXX";
  p.folder = mkdtemp(pattern);
  SetUserFolder(p.folder.c_str());
  SetPrimaryScreenWidth(1920);
  BuildPreferenceDefaults();
  p.doc = std::make_unique<SceneDocument>(1);
  p.doc->NewScene();
  p.doc->UndoBegin();
  SetStoreInt(*p.doc, 0, SHOT, 0, SHOT_START);
  SetStoreInt(*p.doc, spec.frames - 1, SHOT, 0, SHOT_END);
  SetStoreInt(*p.doc, spec.frames, SHOT, 0, SHOT_FRAMECNT);
  AddSyntheticTrackers(*p.doc, spec);
  p.phase = std::make_unique<RegularScenePhase>(p.doc.get());
  p.crank = std::make_unique<Crank>(p.phase.get(), &p.cancel, nullptr);
  Reset();
}

// Pulled down in reverse order, because the crank points at the phase and the phase at the
// document.
SyntheticSession::~SyntheticSession() {
  Parts& p = *parts_;
  p.crank.reset();
  p.phase.reset();
  if (p.doc && p.doc->IsHolding()) p.doc->UndoAccept("Synthetic solve");
  p.doc.reset();
  DestroyPrefStore();
  ProgramLayouts().clear();
  ProgramVuCaches().Clear();
  SetUserFolder("");
  std::error_code ignored;
  std::filesystem::remove_all(p.folder, ignored);
}

Crank& SyntheticSession::crank() { return *parts_->crank; }

// Clears the cancel flag so that a stop from an earlier run does not end the next one.
void SyntheticSession::Reset() {
  parts_->cancel = 0;
  truth_ = FillSyntheticCrank(*parts_->crank, spec_);
}

}  // namespace molt
