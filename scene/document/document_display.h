// The scene document's display and tool state: view flags, burn-in, tool modes and the
// settings of the editors, as a new document starts them (many from the preferences of the
// moment). The windows and tools read and change these members directly; the settings store
// of the main window saves the ones that travel with a scene.
#pragma once

#include <cstdint>

#include "scene/scene_store.h"

namespace molt {

// Bits of view_flags that the preferences set.
inline constexpr int32_t kViewFlagsBase = 0xC162EF;
inline constexpr int32_t kViewShadows = 0x800;       // preference 45 "Enable shadows"
inline constexpr int32_t kViewTrails = 0x100;        // preference 76 "Show Trails"
inline constexpr int32_t kViewPrefetch = 0x8000;     // preference 32 "Default prefetch enable"
inline constexpr int32_t kViewMeshModeMask = 0x300010;  // preference 72 "Initial mesh mode"
inline constexpr int32_t kViewShowSeedPaths = 0x20000;  // the views show the seed channels

// Bits of burnin_when.
inline constexpr int32_t kBurnToCamera = 4;      // preference 478
inline constexpr int32_t kBurnToPerspective = 1; // preference 479
inline constexpr int32_t kBurnToPreview = 2;     // preference 480
inline constexpr int32_t kBurnSaveSequence = 8;  // preference 481

struct DocumentDisplay {
  int32_t float_panel = 0;  // panel display mode (2 keeps the floating panels open)
  double pbrate = 0.001;
  int32_t view_flags = kViewFlagsBase;
  int32_t taffy_flags = 0;
  int32_t burnin_when = 0;
  int32_t burnin_mode = 0;  // 0 frame number, 1 force-match, 2 time stamp, 3 time code
  int32_t ogl_camera_view = 0;       // start with an OpenGL camera view
  int32_t ogl_viewports = 0;         // start with OpenGL 3-D viewports
  int32_t software_mesh_render = 0;
  int32_t panToFollow = 0;
  int32_t tool_type = 0;
  int32_t tool_cosys = 0;
  int32_t sort_alpha = 2;
  int32_t only_selected = 0;
  int32_t create_trk_mode = 0;
  int32_t create_ckl_mode = 0;
  int32_t create_msh_mode = 0;
  int32_t create_type = 0;
  int32_t should_lock = 0;
  int32_t delete_trk_mode = 0;
  int32_t affect_whole = 0;  // changes to a camera or object move it with what is attached
  int32_t whole_affects_meshes = 0;
  int32_t peel_mode = 0;
  int32_t stop_on_autokey = 0;
  int32_t preroll = 0;
  int32_t enable_zwt_calc = 1;
  int32_t search_from_solved = 0;
  int32_t key_all_roto = 0;
  int32_t key_all_flex = 0;
  int32_t safe_mask = 0;
  int32_t rectangular_lasso = 0;
  int32_t lasso_meshes = 0;
  int32_t zdrop_lock = 0;
  int32_t group_by_color = 0;
  int32_t show_path = 0;  // 0 none, 1 all, 2 selected, 3 selected and children
  int32_t show_seed_keys = 0;
  int32_t show_obj_color_path = 0;
  int32_t edit_pivots = 0;
  int32_t edit_offsets = 0;
  int32_t lock_children = 0;
  int32_t adjust_rig = 0;
  int32_t tbar_bkg = 0;      // time bar background: 0 cache status, 1 tracker count
  int32_t autogen_mode = 0;  // 0 none, 1 ZWT, 2 all
  int32_t autosmooth = 0;
  int32_t show_viewport_spacing = 0;
  double greenscreen_alpha = 0;
  int32_t local_handles = 0;
  int32_t path_handles = 0;
  int32_t spinal_mode = 0;
  // Playback tracking: on while a tracking panel (tracker, planar, hierarchy) is open; the
  // playback rate, negative while playing backwards.
  int32_t tracking_mode = 0;
  double play_rate = 1.0;
};

// The display state of a new document from the preferences (null: built-in values only).
DocumentDisplay DisplayFromPrefs(const SceneStore* prefs);

}  // namespace molt
