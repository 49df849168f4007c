// SceneDocument: the open scene. It is the attribute store that holds every shot, tracker,
// object, mesh and other item (it derives from SceneStore, so a document can be handed to
// every store operation), the facets through which the rest of the program reads and changes
// that store, and the run-time state of the main window and its tools: the active object and
// current frame, display and tool settings, layouts, rooms, caches.
//
// Start-up makes one document for the program's whole life; File Merge makes a second,
// headless one for the scene it merges. A new document's store is empty: it becomes a usable
// scene through NewScene or a load.
//
// The windows and objects of higher subsystems that the document keeps (the main window's
// handles, the last solve's solver, the channel tree, GL caches, the software renderer's
// buffer) are held opaquely: the shell fills and frees the window slots through the hooks it
// installs, and the other objects derive from DocumentPart so that the document can destroy
// them. UI refreshes the document asks for go through the DocumentShell it is given; a
// headless document or one without a shell skips them.
//
// Main thread only (or a remote-control connection's thread while the main thread is parked).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/stopwatch.h"
#include "foundation/tab.h"
#include "foundation/transform.h"
#include "foundation/xml.h"
#include "curves/roto_axs.h"
#include "imaging/shot_runtime.h"
#include "mesh/mesh_axs.h"
#include "panels/room_manager.h"
#include "scene/document/document_display.h"
#include "scene/objects/obj_axs.h"
#include "scene/scene_store.h"
#include "scene/shot_axs.h"
#include "tracking/trk_axs.h"

namespace molt {

struct CamView;

// An object of a higher subsystem that the document keeps and destroys with itself.
class DocumentPart {
 public:
  virtual ~DocumentPart() = default;
};

// What the document asks of the main window and the views; the shell implements it. Every
// operation does nothing by default.
class DocumentShell {
 public:
  virtual ~DocumentShell() = default;
  virtual void UpdateMainTitle() {}
  virtual void UpdatePlayControls(int flag) {}
  virtual void RebuildRoomBar() {}
  virtual void InvalidateAllViews() {}
  // Shows the current frame's number in the play bar's frame field, when there is a play bar.
  virtual void ShowPlayBarFrame(const char* text) {}
  // The window objects of a document with a main window: the DrawDib handle, the button
  // images (LoadButtonImages) and the main menu; released by DestroyWindowObjects, which must
  // tolerate their absence.
  virtual void CreateWindowObjects(SceneDocument& doc) {}
  virtual void LoadButtonImages(SceneDocument& doc) {}
  virtual void DestroyWindowObjects(SceneDocument& doc) {}
  // Applies the scene's stored view state to the windows: after a load or a new scene
  // (flags 0), or again from the preferences (1).
  virtual void ApplySceneState(SceneDocument& doc, int flags) {}
};

// The shell of documents made from now on (start-up installs it before making the document);
// null: none.
void SetDefaultDocumentShell(DocumentShell* shell);

// The main window's shared window objects: 57 slots, of which 48-50 hold the button strips,
// 51-53 the single button bitmaps, 54 the main menu, 55 its submenu 1 and 56 a heap block.
inline constexpr int32_t kWindowSlotCount = 57;
inline constexpr int32_t kSlotMainMenu = 54;

// A remembered time-bar frame range.
struct FrameRange {
  int32_t start = 0;
  int32_t end = 1000000000;
};

class SceneDocument : public SceneStore {
 public:
  // A headless document opens no DrawDib handle and loads no layouts, button images or menu.
  // `prefs` is the preference store the document reads: the program's when null, and a store
  // of factory defaults of its own when there is no program store either.
  explicit SceneDocument(int headless, SceneStore* prefs = nullptr);
  ~SceneDocument();
  SceneDocument(const SceneDocument&) = delete;
  SceneDocument& operator=(const SceneDocument&) = delete;

  bool headless() const { return headless_; }
  // The preference store this document reads.
  SceneStore& prefs() const { return *prefs_; }

  // ---- Facets

  ShotAxs& shots() { return shot_axs_; }
  ShotRuntimeTable& shot_runtimes() { return shot_runtimes_; }
  const ShotRuntimeTable& shot_runtimes() const { return shot_runtimes_; }
  TrkAxs& trackers() { return trk_axs_; }
  ObjAxs& objects() { return obj_axs_; }
  const ObjAxs& objects() const { return obj_axs_; }
  MeshAxs& meshes() { return mesh_axs_; }
  RotoAxs& roto() { return roto_axs_; }

  // ---- A new scene and new shots (new_scene.cc, new_shot.cc)

  // Replaces the whole scene by an empty one with the scene defaults of the moment's
  // preferences and one camera "Camera01" on a new shot; the undo history is discarded. No
  // undo hold may be open. Returns the camera's row (0).
  int32_t NewScene();
  // Appends a shot with every default and its blip row; must run in an open undo hold (or
  // with undo suppressed). Returns the new shot's row.
  int32_t NewShot();

  // ---- Active object and current frame (active_object.cc)

  int32_t active_object() const { return active_object_; }
  int32_t active_shot() const { return active_shot_; }
  int32_t current_frame() const { return current_frame_; }
  int32_t play_start() const { return play_start_; }
  int32_t play_end() const { return play_end_; }
  void SetPlayRange(int32_t start, int32_t end) {
    play_start_ = start;
    play_end_ = end;
  }
  // The frame clamped into the active shot's range (the end wins when the range is empty).
  void SetCurrentFrame(int frame);
  // Re-reads the active object from the scene (SCENE_ACTOBJ) after a load, undo or structural
  // edit and brings the shot, frame, play range, views and caches in line.
  void SyncActiveObject();
  // Makes an object active (undoably, inside an open hold): deselects every tracker, points a
  // camera view at it and re-synchronises.
  void SetActiveObject(int32_t object);

  // ---- Display and tool state

  DocumentDisplay& display() { return display_; }
  const DocumentDisplay& display() const { return display_; }
  // 1 when any bit of the mask is set, else 0.
  int TestViewFlag(int32_t mask) const { return (display_.view_flags & mask) ? 1 : 0; }
  void SetViewFlag(int32_t mask, int on);
  int TestTaffyFlag(int32_t mask) const { return (display_.taffy_flags & mask) ? 1 : 0; }
  void SetTaffyFlag(int32_t mask, int on);
  // At exit: the display settings that outlive the run go into the preferences (shadows to 45,
  // trails to 76, taffy_flags to 77, float_panel to 66), without undo records.
  void StoreDisplayInPrefs();

  // ---- Layouts and rooms (document_layouts.cc)

  // Index of the current layout in the program's layout list.
  int32_t view_type() const { return view_type_; }
  void set_view_type(int32_t view_type) { view_type_ = view_type; }
  // Makes a fresh "Splash" layout (one start-screen pane over the whole area) the current one,
  // replacing an earlier one.
  void ShowSplashLayout();
  // Writes the program's layouts into the scene (attributes 40 to 42). Capturing the live
  // panes first is the view panes' business (the shell's).
  void StoreLayoutsInScene(int capture);
  RoomManager& rooms() { return rooms_; }
  int32_t current_panel() const { return current_panel_; }
  void set_current_panel(int32_t panel) { current_panel_ = panel; }
  int32_t second_panel() const { return second_panel_; }
  void set_second_panel(int32_t panel) { second_panel_ = panel; }

  // ---- Scene file name and times

  // Empty while the scene has no name.
  const StringBuf& scene_path() const { return scene_path_; }
  void set_scene_path(const char* path) { scene_path_.AssignText(path ? path : ""); }
  // Finishes opening a scene: after a file was loaded (created 0) its path goes to the top of
  // the recent scenes; a new scene (created non-zero) has no file yet, whatever the path. Then
  // the scene's view state is applied to the windows. Returns 1.
  int32_t AfterOpen(const char* path, int created);
  int64_t load_stamp() const { return load_stamp_; }
  // Set while batch processing runs through scenes: files the program would write are then not
  // looked for or asked about when a scene loads.
  bool batch_running() const { return batch_running_; }
  void set_batch_running(bool running) { batch_running_ = running; }
  void set_load_stamp(int64_t stamp) { load_stamp_ = stamp; }
  Stopwatch& stopwatch(int i) { return stopwatches_[i]; }

  // ---- Time bar

  double frame_scale() const { return frame_scale_; }
  double frame_offset() const { return frame_offset_; }
  void SetFrameScale(double scale, double offset) {
    frame_scale_ = scale;
    frame_offset_ = offset;
  }
  FrameRange& remembered_range(int i) { return ranges_[i]; }

  const Transform& custom_grid() const { return custom_grid_; }
  void set_custom_grid(const Transform& grid) { custom_grid_ = grid; }

  // ---- Camera views, window objects and parts of higher subsystems

  // The camera views register themselves; SetActiveObject and SyncActiveObject point them at
  // objects. Returns the count and fills `out`.
  int32_t CollectCamViews(Tab<CamView*>* out) const;
  void AddCamView(CamView* view);
  void RemoveCamView(CamView* view);

  DocumentShell* shell() const { return shell_; }
  void set_shell(DocumentShell* shell) { shell_ = shell; }
  void* window_slot(int32_t i) const { return window_slots_[i]; }
  void set_window_slot(int32_t i, void* handle) { window_slots_[i] = handle; }
  void* draw_dib() const { return draw_dib_; }
  void set_draw_dib(void* handle) { draw_dib_ = handle; }
  // The window layout read from "winlayout14.xml" (one reference held), and the file's time.
  XmlElement* window_layout() const { return window_layout_; }
  int64_t window_layout_time() const { return window_layout_time_; }

  std::unique_ptr<DocumentPart>& solver() { return solver_; }
  std::shared_ptr<DocumentPart>& channel_tree() { return channel_tree_; }
  std::unique_ptr<DocumentPart>& soft_render_buffer() { return soft_render_buffer_; }
  std::unique_ptr<SceneStore>& prepset_store() { return prepset_store_; }
  // One slot per mesh, built on demand by the drawing code.
  std::vector<std::unique_ptr<DocumentPart>>& mesh_gl_caches() { return mesh_gl_caches_; }
  // The undo menu's cumulative unit counts per entry.
  Tab<int32_t>& menu_steps() { return menu_steps_; }
  // A lock the windows and workers that share the document's drawing state take.
  std::mutex& drawing_lock() { return drawing_lock_; }

 private:
  friend class SetActiveUndo;

  void ReadWindowLayout();

  bool headless_;
  std::unique_ptr<SceneStore> own_prefs_;  // only when there is no preference store
  SceneStore* prefs_;
  ShotAxs shot_axs_;
  ShotRuntimeTable shot_runtimes_;
  // Navigation state, a cache of SCENE_ACTOBJ and the active object's shot.
  int32_t active_object_ = 0;
  int32_t active_shot_ = 0;
  int32_t current_frame_ = 0;
  int32_t play_start_ = 0;
  int32_t play_end_ = 0;
  DocumentDisplay display_;
  TrkAxs trk_axs_;
  ObjAxs obj_axs_;
  MeshAxs mesh_axs_;
  RotoAxs roto_axs_;

  int32_t current_panel_ = 9;
  int32_t second_panel_ = -1;
  int32_t view_type_ = 0;
  RoomManager rooms_;
  StringBuf scene_path_;
  int64_t load_stamp_ = 0;
  bool batch_running_ = false;
  double frame_scale_ = 1.0;
  double frame_offset_ = 0;
  FrameRange ranges_[5];
  Transform custom_grid_ = Transform::Identity();
  Stopwatch stopwatches_[3];

  DocumentShell* shell_ = nullptr;
  void* window_slots_[kWindowSlotCount] = {};
  void* draw_dib_ = nullptr;
  XmlElement* window_layout_ = nullptr;
  int64_t window_layout_time_ = 0;
  Tab<CamView*> cam_views_;
  Tab<int32_t> menu_steps_;
  std::mutex drawing_lock_;

  std::vector<std::unique_ptr<DocumentPart>> mesh_gl_caches_;
  std::shared_ptr<DocumentPart> channel_tree_;
  std::unique_ptr<DocumentPart> solver_;
  std::unique_ptr<SceneStore> prepset_store_;
  std::unique_ptr<DocumentPart> soft_render_buffer_;
};

}  // namespace molt
