/*
 * Builds a new document's display state from a preference store: each field the preferences govern
 * is read by preference number and copied, or turned into bits of view_flags and burnin_when.
 * Every other field keeps the default that DocumentDisplay gives it.
 */
#include "scene/document/document_display.h"

#include "scene/store_values.h"

namespace molt {
namespace {

constexpr int32_t kPrefManyFloat = 66;
constexpr int32_t kPrefShadows = 45;
constexpr int32_t kPrefTrails = 76;
constexpr int32_t kPrefMeshMode = 72;
constexpr int32_t kPrefPrefetch = 32;
constexpr int32_t kPrefTaffy = 77;

}  // namespace

DocumentDisplay DisplayFromPrefs(const SceneStore* prefs) {
  DocumentDisplay d;
  // With no store, the result is exactly DocumentDisplay's defaults, including kViewFlagsBase.
  if (!prefs) return d;
  // Preferences of another type than expected (a damaged file merged by number cannot bring
  // one, but a hand-built store can) read as 0.
  auto i = [prefs](int32_t n) { return SafeStoreInt(*prefs, 0, n); };
  auto f = [prefs](int32_t n) { return SafeStoreDouble(*prefs, 0.0, n); };
  d.float_panel = i(kPrefManyFloat);
  if (i(kPrefShadows)) d.view_flags |= kViewShadows;
  if (i(kPrefTrails)) d.view_flags |= kViewTrails;
  // Bits are only OR-ed onto kViewFlagsBase, so a preference can add bits but never clear the
  // base's. A mesh mode of 0x100000 gives 0xD162EF, and bits outside the mask are dropped.
  d.view_flags |= i(kPrefMeshMode) & kViewMeshModeMask;
  if (i(kPrefPrefetch)) d.view_flags |= kViewPrefetch;
  d.taffy_flags = i(kPrefTaffy);
  if (i(478)) d.burnin_when |= kBurnToCamera;
  if (i(479)) d.burnin_when |= kBurnToPerspective;
  if (i(480)) d.burnin_when |= kBurnToPreview;
  if (i(481)) d.burnin_when |= kBurnSaveSequence;
  d.burnin_mode = i(476);
  d.ogl_camera_view = i(62);
  d.ogl_viewports = i(63);
  d.software_mesh_render = i(199);
  d.whole_affects_meshes = i(298);
  d.search_from_solved = i(82);
  // One preference sets both key-all modes.
  d.key_all_roto = d.key_all_flex = i(345);
  d.group_by_color = i(75);
  d.show_path = i(338);
  d.show_seed_keys = i(365);
  d.show_obj_color_path = i(423);
  d.tbar_bkg = i(315);
  d.autogen_mode = i(73);
  d.autosmooth = i(74);
  d.show_viewport_spacing = i(447);
  d.greenscreen_alpha = f(490);
  return d;
}

}  // namespace molt
