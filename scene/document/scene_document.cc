// Construction and destruction of the scene document, its flags and its registry of camera
// views.
#include "scene/document/scene_document.h"

#include <atomic>
#include <sys/stat.h>

#include "foundation/app_folders.h"
#include "foundation/error_log.h"
#include "panels/view_layouts.h"
#include "preprocess/prep_process_frame.h"
#include "scene/pref_builder.h"
#include "scene/pref_store.h"
#include "scene/store_values.h"
#include "scene/things/selection.h"

namespace molt {
namespace {

constexpr char kWindowLayoutFile[] = "winlayout14.xml";

std::atomic<DocumentShell*> default_shell{nullptr};

// The preference store a document reads: the one given, else the program's, else a store of
// factory defaults that the document keeps for itself.
SceneStore* ChoosePrefs(SceneStore* given, std::unique_ptr<SceneStore>* own) {
  if (given) return given;
  if (SceneStore* program = PrefStore()) return program;
  *own = std::make_unique<SceneStore>();
  FillPreferenceDefaults(**own);
  return own->get();
}

int64_t FileTime(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 ? static_cast<int64_t>(st.st_mtime) : 0;
}

}  // namespace

void SetDefaultDocumentShell(DocumentShell* shell) { default_shell.store(shell); }

SceneDocument::SceneDocument(int headless, SceneStore* prefs)
    : headless_(headless != 0),
      prefs_(ChoosePrefs(prefs, &own_prefs_)),
      shot_axs_(this, prefs_),
      display_(DisplayFromPrefs(prefs_)),
      trk_axs_(this, &active_object_, &display_.taffy_flags),
      obj_axs_(this),
      mesh_axs_(this),
      roto_axs_(this),
      shell_(default_shell.load()) {
  // Tracker positions are stored relative to their object: a moving object's trackers in its
  // coordinates, a far tracker's as a direction from its object's path position.
  trk_axs_.AttachDocument(this);
  trk_axs_.SetPreferences(prefs_);
  trk_axs_.SetPathPositionSource([this](int32_t object, int frame) {
    Transform x;
    obj_axs_.BestXformAt(object, frame, &x);
    return x.Translation();
  });
  trk_axs_.SetObjectXformSource([this](int32_t object, int frame, Transform* out) {
    return obj_axs_.BestXformAt(object, frame, out) != 0;
  });
  // Selecting a roto spline clears the main selection.
  roto_axs_.SetClearMainSelection([this] { SelectThing(*this, nullptr); });
  // The shots this document opens hand their frames to the image preprocessor.
  InstallFramePreprocessor();
  const int64_t now = ReadPerformanceCounter();
  stopwatches_[0].start_count = now;
  stopwatches_[1].start_count = now;
  if (!headless_) {
    if (shell_) shell_->CreateWindowObjects(*this);
    view_type_ = 0;
    LoadLayouts(&view_type_, false);
  }
  ReadWindowLayout();
  if (!headless_ && shell_) shell_->LoadButtonImages(*this);
}

SceneDocument::~SceneDocument() {
  mesh_gl_caches_.clear();
  channel_tree_.reset();
  solver_.reset();
  soft_render_buffer_.reset();
  // The shell releases what it made: the DrawDib handle, the off-screen surface, the button
  // images and the menu. It must tolerate a document that has none of them.
  if (shell_) shell_->DestroyWindowObjects(*this);
  prepset_store_.reset();
  if (window_layout_) window_layout_->Release();
  window_layout_ = nullptr;
  shot_runtimes_.Clear();
  // The store's tree and undo lists go last, with the SceneStore base.
}

void SceneDocument::ReadWindowLayout() {
  const StringBuf user = UserFolder().Empty() ? StringBuf() : UserFile(kWindowLayoutFile);
  auto* layout = new XmlElement;
  if (!user.Empty() && layout->ReadFile(user.Text())) {
    window_layout_ = layout;
    window_layout_time_ = FileTime(user.Text());
    return;
  }
  if (!user.Empty() && FileTime(user.Text()) != 0)
    PostError("User's winlayout did not read ok, falling back to system's.");
  layout->Release();
  if (ProgramFolder().Empty()) return;
  const StringBuf system = JoinPath(ProgramFolder().Text(), kWindowLayoutFile);
  layout = new XmlElement;
  if (layout->ReadFile(system.Text())) {
    window_layout_ = layout;
    window_layout_time_ = FileTime(system.Text());
  } else {
    layout->Release();
  }
}

void SceneDocument::SetViewFlag(int32_t mask, int on) {
  if (on)
    display_.view_flags |= mask;
  else
    display_.view_flags &= ~mask;
}

void SceneDocument::SetTaffyFlag(int32_t mask, int on) {
  if (on)
    display_.taffy_flags |= mask;
  else
    display_.taffy_flags &= ~mask;
}

void SceneDocument::StoreDisplayInPrefs() {
  SceneStore& p = *prefs_;
  p.SuppressUndo();
  SetStoreInt(p, TestViewFlag(kViewShadows), 45);
  SetStoreInt(p, TestViewFlag(kViewTrails), 76);
  SetStoreInt(p, display_.taffy_flags, 77);
  SetStoreInt(p, display_.float_panel, 66);
  p.EndUndoSuppress();
}

int32_t SceneDocument::CollectCamViews(Tab<CamView*>* out) const {
  out->Assign(cam_views_);
  return out->Count();
}

void SceneDocument::AddCamView(CamView* view) {
  for (CamView* v : cam_views_)
    if (v == view) return;
  cam_views_.Append(view);
}

void SceneDocument::RemoveCamView(CamView* view) {
  for (int32_t i = 0; i < cam_views_.Count(); ++i) {
    if (cam_views_[i] == view) {
      cam_views_.Remove(i);
      return;
    }
  }
}

}  // namespace molt
