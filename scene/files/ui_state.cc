/*
 * Saves and restores the document's display and tool settings through the program's settings store
 * for the main window, and the assistant window's placement through the store of
 * kAssistantCommand. Tables of key and member-pointer pairs drive both directions, so PutInts and
 * GetInts use the same keys in the same order. Saving clears the store, then writes the head,
 * pbrate, view_flags, display, view_type, panel/time, tool, grid and tail entries, then the sticky
 * globals and the assistant. Loading reads the same keys back, and only the function-local
 * AssistantPlacement is shared between the two assistant steps.
 */
#include "scene/files/ui_state.h"

#include <cstdio>
#include <string>

#include "foundation/listener_hooks.h"
#include "scene/document/scene_document.h"
#include "scene/document/sticky_globals.h"
#include "shell/vu_cache.h"

namespace molt {
namespace {

// On load this view_flags bit comes from the document's current flags, not from the store.
constexpr int32_t kKeptViewBit = 0x2;

// The int members of the main window's store, in the order they are written.
struct IntEntry {
  const char* key;
  int32_t DocumentDisplay::*member;
};
constexpr IntEntry kHeadEntries[] = {{"float_panel", &DocumentDisplay::float_panel}};
constexpr IntEntry kDisplayEntries[] = {{"taffy_flags", &DocumentDisplay::taffy_flags},
                                        {"burnin_when", &DocumentDisplay::burnin_when},
                                        {"burnin_mode", &DocumentDisplay::burnin_mode},
                                        {"panToFollow", &DocumentDisplay::panToFollow},
                                        {"tool_type", &DocumentDisplay::tool_type},
                                        {"tool_cosys", &DocumentDisplay::tool_cosys},
                                        {"sort_alpha", &DocumentDisplay::sort_alpha},
                                        {"only_selected", &DocumentDisplay::only_selected}};
constexpr IntEntry kToolEntries[] = {
    {"create_trk_mode", &DocumentDisplay::create_trk_mode},
    {"create_ckl_mode", &DocumentDisplay::create_ckl_mode},
    {"create_msh_mode", &DocumentDisplay::create_msh_mode},
    {"create_type", &DocumentDisplay::create_type},
    {"should_lock", &DocumentDisplay::should_lock},
    {"delete_trk_mode", &DocumentDisplay::delete_trk_mode},
    {"affect_whole", &DocumentDisplay::affect_whole},
    {"whole_affects_meshes", &DocumentDisplay::whole_affects_meshes},
    {"peel_mode", &DocumentDisplay::peel_mode},
    {"stop_on_autokey", &DocumentDisplay::stop_on_autokey},
    {"preroll", &DocumentDisplay::preroll},
    {"enable_zwt_calc", &DocumentDisplay::enable_zwt_calc},
    {"search_from_solved", &DocumentDisplay::search_from_solved},
    {"key_all_roto", &DocumentDisplay::key_all_roto},
    {"key_all_flex", &DocumentDisplay::key_all_flex},
    {"safe_mask", &DocumentDisplay::safe_mask},
    {"rectangular_lasso", &DocumentDisplay::rectangular_lasso},
    {"lasso_meshes", &DocumentDisplay::lasso_meshes},
    {"zdrop_lock", &DocumentDisplay::zdrop_lock},
    {"group_by_color", &DocumentDisplay::group_by_color},
    {"show_path", &DocumentDisplay::show_path},
    {"show_seed_keys", &DocumentDisplay::show_seed_keys},
    {"show_obj_color_path", &DocumentDisplay::show_obj_color_path},
    {"edit_pivots", &DocumentDisplay::edit_pivots},
    {"edit_offsets", &DocumentDisplay::edit_offsets},
    {"lock_children", &DocumentDisplay::lock_children},
    {"adjust_rig", &DocumentDisplay::adjust_rig},
    {"tbar_bkg", &DocumentDisplay::tbar_bkg},
    {"autogen_mode", &DocumentDisplay::autogen_mode},
    {"autosmooth", &DocumentDisplay::autosmooth}};
constexpr IntEntry kTailEntries[] = {
    {"local_handles", &DocumentDisplay::local_handles},
    {"path_handles", &DocumentDisplay::path_handles},
    {"spinal_mode", &DocumentDisplay::spinal_mode},
    {"show_viewport_spacing", &DocumentDisplay::show_viewport_spacing}};

template <size_t N>
void PutInts(VuCache& store, const DocumentDisplay& d, const IntEntry (&entries)[N]) {
  for (const IntEntry& e : entries) store.PutInt(e.key, d.*e.member);
}
// Hands GetInt the member's address, and its result is not checked here.
template <size_t N>
void GetInts(const VuCache& store, DocumentDisplay& d, const IntEntry (&entries)[N]) {
  for (const IntEntry& e : entries) store.GetInt(e.key, &(d.*e.member));
}

// Formats as "l,t,r,b", for example 10,20,300,400. Four 32-bit ints need at most 47 characters, so
// 64 bytes hold the text.
std::string RectText(int32_t l, int32_t t, int32_t r, int32_t b) {
  char text[64];
  std::snprintf(text, sizeof(text), "%d,%d,%d,%d", l, t, r, b);
  return text;
}

// Looks only at existing stores, matching the command with instance 0. Unlike Open it never
// creates a store, and it returns -1 when there is no match.
int32_t FindStore(int32_t command) {
  VuCacheList& list = ProgramVuCaches();
  for (int32_t i = 0; i < list.Count(); ++i)
    if (list.At(i).command_id() == command && list.At(i).instance() == 0) return i;
  return -1;
}

void SaveAssistant() {
  VuCacheList& list = ProgramVuCaches();
  const AssistantPlacement& a = TheAssistantPlacement();
  // With a listener connected, the store is opened (created if needed), cleared, and given the
  // same rectangle under all three keys, tagged "r".
  if (ListenerSnoopCount() > 0) {
    VuCache& store = list.Open(kAssistantCommand, 0, 1);
    store.Clear();
    const std::string rect = RectText(a.left, a.top, a.right, a.bottom);
    // The monitor and its work area belong to the shell; the placement stands in for both.
    for (const char* key : {"placement", "monitor", "usable"})
      store.SetValue(store.FindOrAdd(key, "r"), rect);
    store.PutInt("windowstate", a.state);
  } else if (const int32_t i = FindStore(kAssistantCommand); i >= 0) {
    list.At(i).set_state(0);
    list.At(i).PutInt("windowstate", -1);
  }
}

void LoadAssistant() {
  AssistantPlacement& a = TheAssistantPlacement();
  // Any non-negative state becomes 1 before reading; a negative state is kept. Both apply even
  // when no store is found.
  a.state = a.state < 0 ? a.state : 1;
  const int32_t i = FindStore(kAssistantCommand);
  if (i < 0) return;
  const VuCache& store = ProgramVuCaches().At(i);
  const int32_t at = store.Find("placement", "r");
  int32_t state = 0;
  // Needs both the placement entry and a window state. Only "placement" is read back, not
  // "monitor" or "usable".
  if (at < 0 || !store.GetInt("windowstate", &state)) return;
  const std::string rect = store.At(at).value;
  // Parses into a copy, so a rectangle that does not give four ints leaves the shared placement
  // unchanged.
  AssistantPlacement read = a;
  if (std::sscanf(rect.c_str(), "%d,%d,%d,%d", &read.left, &read.top, &read.right, &read.bottom) !=
      4)
    return;
  read.state = state;
  a = read;
}

}  // namespace

AssistantPlacement& TheAssistantPlacement() {
  // A function-local static, created on first call and shared by every save and load.
  static AssistantPlacement placement;
  return placement;
}

void SaveUiState(SceneDocument& doc) {
  VuCache& store = ProgramVuCaches().Open(kMainWindowCommand, 0, 1);
  store.Clear();
  const DocumentDisplay& d = doc.display();
  PutInts(store, d, kHeadEntries);
  store.PutDouble("pbrate", d.pbrate);
  store.PutInt("view_flags", d.view_flags);
  PutInts(store, d, kDisplayEntries);
  store.PutInt("view_type", doc.view_type());
  // no_panel and has_time both come from whether the document has a shell and always hold opposite
  // values. LoadUiState reads neither back.
  store.PutInt("no_panel", doc.shell() ? 0 : 1);
  store.PutInt("has_time", doc.shell() ? 1 : 0);
  PutInts(store, d, kToolEntries);
  store.PutMatrix("custom_grid", doc.custom_grid());
  PutInts(store, d, kTailEntries);
  WriteStickyGlobals(store);
  SaveAssistant();
}

void LoadUiState(SceneDocument& doc) {
  VuCache& store = ProgramVuCaches().Open(kMainWindowCommand, 0, 1);
  DocumentDisplay& d = doc.display();
  GetInts(store, d, kHeadEntries);
  store.GetDouble("pbrate", &d.pbrate);
  int32_t flags = 0;
  if (store.GetInt("view_flags", &flags))
    d.view_flags = (flags & ~kKeptViewBit) | (d.view_flags & kKeptViewBit);
  GetInts(store, d, kDisplayEntries);
  // Starts from the current view type, so set_view_type runs only when the key is found; the grid
  // below works the same way.
  int32_t view_type = doc.view_type();
  if (store.GetInt("view_type", &view_type)) doc.set_view_type(view_type);
  GetInts(store, d, kToolEntries);
  Transform grid = doc.custom_grid();
  if (store.GetMatrix("custom_grid", &grid)) doc.set_custom_grid(grid);
  GetInts(store, d, kTailEntries);
  ReadStickyGlobals(store);
  LoadAssistant();
}

}  // namespace molt
