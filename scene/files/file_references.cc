/*
 * Walks every file path stored in the scene (the export file, each shot's image, alpha, preset and
 * output files, mesh files, object weight maps and ViewShift outputs) and repairs those that no
 * longer open. CheckOne normalizes separators, then resolves an unreadable path through the Pass's
 * remembered answers, Search, the preferences and a file dialog, and writes each new path back to
 * the store. Pass carries those answers so that a path repeated in many rows is resolved once, and
 * counts the rewritten and still-missing references that CheckFileReferences returns. The
 * relocation helpers and the bounded tree search serve Search.
 */
#include "scene/files/file_references.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/error_log.h"
#include "foundation/string_buf.h"
#include "foundation/ui_services.h"
#include "scene/document/scene_document.h"
#include "scene/files/scene_paths.h"
#include "scene/files/scene_release.h"
#include "scene/scene_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_text.h"
#include "scene/store_values.h"

namespace molt {
namespace {

// Preference numbers: whether to ask for missing inputs, and the rule for missing outputs (0, 1 or
// 2, handled in CheckOne).
constexpr int32_t kPrefAskMissing = 383;
constexpr int32_t kPrefMissingOutputs = 384;
// Longer reference texts are skipped as damage; kFilterBytes caps the size of the dialog filter.
constexpr int32_t kMaxReferenceBytes = 2047;
constexpr size_t kFilterBytes = 1024;
constexpr int32_t kViewShiftPhaseKind = 51;
constexpr const char* kPlaceholderPrefix = "empty_shot_";

// State of one check pass.
struct Pass {
  SceneDocument& doc;
  // Matched case-insensitively. The new path is "" for an output that was cleared and the old text
  // itself for a reference still missing, so later rows get the same answer without another search
  // or dialog.
  std::vector<std::pair<std::string, std::string>> remap;  // old text, new path
  // Folder of the last file chosen in a dialog, searched last for further references.
  std::string last_picked;
  bool delayed = false;
  int32_t rewritten = 0;
  int32_t missing = 0;
};

struct Ref {
  // True for a file the program writes, which may not exist yet; such a reference can get a
  // fallback location and a save dialog.
  bool output;
  std::string description;
  int kind, row, attr;
};

const std::string* Remembered(const Pass& pass, const std::string& text) {
  for (const auto& entry : pass.remap)
    if (EqualsNoCase(entry.first, text)) return &entry.second;
  return nullptr;
}

// The reference's name and extension placed in the scene's current folder.
std::string BesideScene(const Pass& pass, const ScenePathParts& ref) {
  const ScenePathParts scene = SplitScenePath(pass.doc.scene_path().Text());
  return JoinScenePath(scene.drive, scene.folder, ref.base, ref.ext);
}

// Searches the usual places; "" when nothing opens. An output reference may get a fallback
// location (one that need not exist yet) from the scene's move.
std::string Search(const Pass& pass, const std::string& text, bool output, std::string* fallback) {
  const std::string scene = pass.doc.scene_path().Text();
  StringBuf old_scene;
  if (pass.doc.GetSafeType(SCENE, kScenePathAttr) == DT_STR)
    GetStoreText(pass.doc, &old_scene, SCENE, kScenePathAttr);
  std::string candidate;
  // Order: rebuilt from the old and new scene paths, then from the scene's folder name, then
  // beside the scene, anywhere under the scene's folder and in the last picked folder; the first
  // readable candidate wins.
  if (RelocateByCommonTail(old_scene.Text(), text, scene, &candidate)) {
    if (FileReadable(candidate)) return candidate;
    // A first relocation that doesn't open is still kept as the output's fallback; the folder-name
    // candidate is kept only when there is no fallback yet.
    if (output) *fallback = candidate;
  }
  if (RelocateByFolderName(text, scene, &candidate)) {
    if (FileReadable(candidate)) return candidate;
    if (output && fallback->empty()) *fallback = candidate;
  }
  const ScenePathParts ref = SplitScenePath(text);
  candidate = BesideScene(pass, ref);
  if (FileReadable(candidate)) return candidate;
  const ScenePathParts scene_parts = SplitScenePath(scene);
  std::string found;
  if (FindFileInTree(scene_parts.drive + scene_parts.folder, ref.base + ref.ext, &found))
    return found;
  if (!pass.last_picked.empty()) {
    const ScenePathParts picked = SplitScenePath(pass.last_picked);
    candidate = JoinScenePath(picked.drive, picked.folder, ref.base, ref.ext);
    if (FileReadable(candidate)) return candidate;
  }
  return "";
}

// The file dialog for a reference nothing was found for; "" when cancelled.
std::string Ask(Pass& pass, const Ref& ref, const std::string& text) {
  // Sleeps 500 ms once per pass, before the first dialog.
  if (!pass.delayed) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    pass.delayed = true;
  }
  PostError(text.c_str());
  const ScenePathParts parts = SplitScenePath(text);
  FileChoice choice;
  choice.save = ref.output;
  choice.path = text;
  StringBuf title;
  title.Format("Find %s : %s%s", ref.description.c_str(), parts.base.c_str(), parts.ext.c_str());
  choice.title = title.Text();
  // Pairs of name and pattern, each NUL-terminated, with an extra NUL at the end; for ext ".jpg"
  // the filter is ".jpg File", "*.jpg", "All files", "*.*".
  std::string filter = parts.ext + " File";
  filter += '\0';
  filter += "*" + parts.ext;
  filter += '\0';
  filter += "All files";
  filter += '\0';
  filter += "*.*";
  filter += '\0';
  filter += '\0';
  // An oversized filter gets no dialog, and the reference is then treated as not found.
  if (filter.size() > kFilterBytes) return "";
  choice.filter = filter;
  if (!Ui().ChooseFile(choice) || choice.path.empty()) return "";
  // Remembered so that Search can look in the same folder for later references.
  pass.last_picked = choice.path;
  return choice.path;
}

void Write(Pass& pass, const Ref& ref, const std::string& text, const std::string& path) {
  SetStoreText(pass.doc, path.c_str(), ref.kind, ref.row, ref.attr);
  ++pass.rewritten;
  StringBuf note;
  note.Format("Re-Mapped %s to %s", text.c_str(), path.c_str());
  LogError(note.Text());
}

void CheckOne(Pass& pass, const Ref& ref) {
  SceneDocument& doc = pass.doc;
  // Nothing is checked for an unsaved scene, and outputs are left alone during a batch run.
  if (doc.scene_path().Empty() || (ref.output && doc.batch_running())) return;
  if (doc.GetSafeType(ref.kind, ref.row, ref.attr) != DT_STR) return;
  // A reference is a path; an overlong text is damage, left alone.
  if (doc.GetLen(ref.kind, ref.row, ref.attr) > kMaxReferenceBytes) return;
  StringBuf stored;
  GetStoreText(doc, &stored, ref.kind, ref.row, ref.attr);
  std::string text = stored.Text();
  // Separators are normalized and written back even when the file is then found.
  for (char& c : text)
    if (IsPathSeparator(c)) c = kPathSeparator;
  if (text != stored.Text()) SetStoreText(doc, text.c_str(), ref.kind, ref.row, ref.attr);
  if (text.empty() || FileReadable(text)) return;
  // A text already answered in this pass takes the same answer; a still-missing input counts as
  // missing again.
  if (const std::string* known = Remembered(pass, text)) {
    if (*known != text)
      Write(pass, ref, text, *known);
    else if (!ref.output)
      ++pass.missing;
    return;
  }
  std::string fallback;
  std::string path = Search(pass, text, ref.output, &fallback);
  // Output rules: a fallback from Search wins; otherwise rule 1 puts the file beside the scene,
  // rule 2 asks, and rule 0 clears the reference to "" and remembers that.
  if (path.empty() && ref.output) {
    const int32_t rule = SafeStoreInt(doc.prefs(), 0, kPrefMissingOutputs);
    if (!fallback.empty())
      path = fallback;
    else if (rule == 1)
      path = BesideScene(pass, SplitScenePath(text));
    else if (rule == 2)
      path = Ask(pass, ref, text);
    if (rule == 0 && fallback.empty()) {
      pass.remap.emplace_back(text, "");
      Write(pass, ref, text, "");
      return;
    }
  } else if (path.empty() && SafeStoreInt(doc.prefs(), 0, kPrefAskMissing) != 0) {
    path = Ask(pass, ref, text);
  }
  // Remembered as unchanged so the same text isn't searched again in this pass.
  if (path.empty()) {
    pass.remap.emplace_back(text, text);
    ++pass.missing;
    return;
  }
  pass.remap.emplace_back(text, path);
  Write(pass, ref, text, path);
}

// A preset counts as a file reference only when its text contains a separator; a bare preset name
// is left alone.
bool HasSeparator(const SceneDocument& doc, int kind, int row, int attr) {
  if (doc.GetSafeType(kind, row, attr) != DT_STR) return false;
  StringBuf text;
  GetStoreText(doc, &text, kind, row, attr);
  for (const char* c = text.Text(); *c; ++c)
    if (IsPathSeparator(*c)) return true;
  return false;
}

// A placeholder shot made by the program lives beside the scene, wherever that is now.
bool MovePlaceholder(Pass& pass, int32_t shot) {
  SceneDocument& doc = pass.doc;
  if (doc.GetSafeType(SHOT, shot, SHOT_NAME) != DT_STR || doc.scene_path().Empty()) return false;
  StringBuf name;
  GetStoreText(doc, &name, SHOT, shot, SHOT_NAME);
  const ScenePathParts parts = SplitScenePath(name.Text());
  // "empty_shot_" has 11 characters; names that start any other way get the normal check.
  if (parts.base.compare(0, 11, kPlaceholderPrefix) != 0) return false;
  // Rewritten to the scene's folder without checking that the file exists there.
  SetStoreText(doc, BesideScene(pass, parts).c_str(), SHOT, shot, SHOT_NAME);
  return true;
}

void CheckShots(Pass& pass) {
  SceneDocument& doc = pass.doc;
  for (int32_t i = 0; i < RowCount(doc, SHOT); ++i) {
    // A moved placeholder skips the normal check of its shot name.
    if (!MovePlaceholder(pass, i))
      CheckOne(pass, {false, "Image sequence/movie", SHOT, i, SHOT_NAME});
    CheckOne(pass, {false, "Alpha sequence", SHOT, i, 123});
    if (HasSeparator(doc, SHOT, i, SHOT_PRELENSNAME))
      CheckOne(pass, {false, "Lens preset", SHOT, i, SHOT_PRELENSNAME});
    if (HasSeparator(doc, SHOT, i, SHOT_PRECOLORNAME))
      CheckOne(pass, {false, "Color preset", SHOT, i, SHOT_PRECOLORNAME});
    CheckOne(pass, {true, "Render File", SHOT, i, SHOT_RENDER_FILE});
    CheckOne(pass, {true, "Perspective Preview File", SHOT, i, 109});
    CheckOne(pass, {true, "UVMap Output File", SHOT, i, 112});
    CheckOne(pass, {true, "UVMap Undistort Sequence", SHOT, i, 126});
    CheckOne(pass, {true, "UVMap Redistort Sequence", SHOT, i, 127});
  }
}

void CheckOthers(Pass& pass) {
  SceneDocument& doc = pass.doc;
  for (int32_t m = 0; m < RowCount(doc, MESH); ++m) {
    CheckOne(pass, {false, "Mesh import file", MESH, m, 24});
    CheckOne(pass, {false, "De-duplication file", MESH, m, 62});
    // The texture is treated as an output when the mesh creates it.
    const bool creates = SafeStoreInt(doc, 0, MESH, m, 29) != 0;
    CheckOne(pass, {creates, "Texture file", MESH, m, 27});
    CheckOne(pass, {false, "Vertex cache", MESH, m, 74});
  }
  for (int32_t o = 0; o < RowCount(doc, OBJECT); ++o)
    CheckOne(pass, {false, "Vertex weight map", OBJECT, o, 94});
  // Only phases of the ViewShift kind carry this output.
  for (int32_t p = 0; p < RowCount(doc, PHASE); ++p)
    if (SafeStoreInt(doc, -1, PHASE, p, 1) == kViewShiftPhaseKind)
      CheckOne(pass, {true, "ViewShift Output File", PHASE, p, 256});
}

}  // namespace

// Returns the number of references rewritten; *missing, when given, receives the count still
// unresolved.
int32_t CheckFileReferences(SceneDocument& doc, int32_t* missing) {
  Pass pass{doc};
  StringBuf type;
  if (doc.GetSafeType(SCENE, SCENE_EXPTYPE) == DT_STR)
    GetStoreText(doc, &type, SCENE, SCENE_EXPTYPE);
  StringBuf description;
  if (type.Empty())
    description.AssignText("Export file");
  else
    description.Format("%s export file", type.Text());
  // The export file's description names the export type when the scene has one.
  CheckOne(pass, {true, description.Text(), SCENE, SCENE_EXPFIL, -1});
  CheckShots(pass);
  CheckOthers(pass);
  if (missing) *missing = pass.missing;
  return pass.rewritten;
}

// Finds, case-insensitively, the longest common beginning of the old scene path and the reference
// that ends at a separator. The rest of the old scene path (its tail) must end the new scene path,
// and the rest of the reference is appended to what precedes that tail. Example: old
// "/a/proj/scn/x.sni", reference "/a/proj/img/f.jpg" and new "/b/proj/scn/x.sni" give common 7,
// tail "scn/x.sni" and candidate "/b/proj/img/f.jpg".
bool RelocateByCommonTail(const std::string& old_scene, const std::string& reference,
                          const std::string& new_scene, std::string* candidate) {
  size_t common = std::string::npos;  // the separator that ends the common beginning
  for (size_t i = 0; i < old_scene.size() && i < reference.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(old_scene[i])) !=
        std::tolower(static_cast<unsigned char>(reference[i])))
      break;
    if (IsPathSeparator(old_scene[i])) common = i;
  }
  if (common == std::string::npos) return false;
  const std::string tail = old_scene.substr(common + 1);
  const std::string rest = reference.substr(common + 1);
  // The tail must be shorter than the new scene path, so at least one character precedes it.
  if (tail.empty() || rest.empty() || tail.size() >= new_scene.size()) return false;
  if (!EqualsNoCase(new_scene.substr(new_scene.size() - tail.size()), tail)) return false;
  *candidate = new_scene.substr(0, new_scene.size() - tail.size()) + rest;
  return true;
}

// Takes the scene's last folder with both of its separators and looks for it in the reference at a
// separator. Example: new "/b/shots/x.sni" gives "/shots/"; reference "/old/shots/f.jpg" matches
// at 4, giving "/b/shots/f.jpg".
bool RelocateByFolderName(const std::string& reference, const std::string& new_scene,
                          std::string* candidate) {
  size_t last = std::string::npos, before = std::string::npos;
  for (size_t i = 0; i < new_scene.size(); ++i) {
    if (!IsPathSeparator(new_scene[i])) continue;
    before = last;
    last = i;
  }
  // A scene path with fewer than two separators has no folder name.
  if (before == std::string::npos) return false;
  const std::string folder = new_scene.substr(before, last - before + 1);
  if (reference.size() <= folder.size()) return false;
  // A match must leave at least one character after the folder.
  for (size_t c = 0; c < reference.size() - folder.size(); ++c) {
    if (!IsPathSeparator(reference[c])) continue;
    if (!EqualsNoCase(reference.substr(c, folder.size()), folder)) continue;
    *candidate = new_scene.substr(0, before) + reference.substr(c);
    return true;
  }
  return false;
}

namespace {

// Depth-first, and the first readable match wins; folders counts every folder searched across the
// whole recursion.
bool SearchFolder(const std::string& folder, const std::string& name, int depth,
                  const TreeSearchLimits& limits, int* folders, std::string* found) {
  std::string base = folder;
  if (!base.empty() && !IsPathSeparator(base.back())) base += kPathSeparator;
  if (FileReadable(base + name)) {
    *found = base + name;
    return true;
  }
  // The name is tried in a folder before the limits apply, so the last allowed level is still
  // checked.
  if (depth >= limits.max_depth || ++*folders > limits.max_folders) return false;
  DIR* dir = opendir(base.empty() ? "." : base.c_str());
  if (!dir) return false;
  std::vector<std::string> children;
  while (const dirent* entry = readdir(dir)) {
    // Skips ".", ".." and hidden entries.
    if (entry->d_name[0] == '.') continue;
    struct stat st;
    // lstat: a link to a folder is not entered, so no loop of links can trap the search.
    if (lstat((base + entry->d_name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    children.push_back(base + entry->d_name);
  }
  // Closed before descending, so only one directory is open at a time.
  closedir(dir);
  for (const std::string& child : children)
    if (SearchFolder(child, name, depth + 1, limits, folders, found)) return true;
  return false;
}

}  // namespace

// An empty name fails at once; the folder count starts at 0 for each search.
bool FindFileInTree(const std::string& folder, const std::string& name, std::string* found,
                    const TreeSearchLimits& limits) {
  if (name.empty()) return false;
  int folders = 0;
  return SearchFolder(folder, name, 0, limits, &folders, found);
}

}  // namespace molt
