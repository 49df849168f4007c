/*
 * Turns the raw command line into start-up options. SplitCommandLine cuts it into words,
 * AddScriptPathFolders adds the environment's script folders, and ParseOptions then reads the
 * words into one StartupOptions record; the program calls them in that order, so environment
 * folders come before those of "-scripts". PathExtension and PathBaseName take a path apart with
 * StringBuf::SplitPath. ClassifyNamedFile compares the extension without regard to case to decide
 * what start-up does with the named file.
 */
#include "shell/command_line.h"

#include <cstdlib>
#include <cstring>

#include "foundation/check.h"
#include "foundation/string_buf.h"

namespace molt {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::vector<std::string> SplitCommandLine(const char* text) {
  std::vector<std::string> words;
  if (!text) return words;
  const char* p = text;
  while (*p) {
    while (IsSpace(*p)) ++p;
    // Trailing blanks leave nothing to read; without this break the else branch would add an empty
    // word.
    if (!*p) break;
    const char* start;
    // A quote opens a word only at its start; inside an unquoted word it is an ordinary character,
    // so a"b stays one word.
    if (*p == '"') {
      start = ++p;
      while (*p && *p != '"') ++p;
      words.emplace_back(start, p);
      // Steps past the closing quote only when there is one; at the NUL the outer loop ends.
      if (*p == '"') ++p;
    } else {
      start = p;
      while (*p && !IsSpace(*p)) ++p;
      words.emplace_back(start, p);
    }
  }
  return words;
}

void AddScriptPathFolders(const char* value, StartupOptions* options) {
  if (!value) return;
  const char* p = value;
  while (true) {
    const char* end = std::strchr(p, ';');
    size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
    // A trailing ';' or two in a row give empty pieces that are skipped, so "/a;;/b c;" adds "/a"
    // and "/b c".
    if (n) options->script_folders.emplace_back(p, n);
    if (!end) break;
    p = end + 1;
  }
}

void ParseOptions(const std::vector<std::string>& words, StartupOptions* o) {
  bool marked = false;  // the word after a "+" word goes to the script arguments
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    bool has_next = i + 1 < words.size();
    // The mark lasts exactly one word: it is saved and cleared before the word is examined, and an
    // option word after a "+" word is still read as an option.
    bool was_marked = marked;
    marked = false;
    if (w == "-b") {
      o->batch_mode = true;
    } else if (w == "-mw") {
      o->wheel_to_main_window = true;
    } else if (w == "-run" && has_next) {
      o->start_menu_script = words[++i];
    } else if (w == "-start" && has_next) {
      o->start_script_path = words[++i];
    } else if (w == "-scripts" && has_next) {
      o->script_folders.push_back(words[++i]);
    } else if ((w == "-port" || w == "-l") && has_next) {
      // atoi gives 0 for a word that is no number, so "-l abc" records port 0.
      o->ports.push_back(std::atoi(words[++i].c_str()));
    } else if (w == "-pin" && has_next) {
      o->pins.push_back(words[++i]);
    } else if (w == "-v" || w == "--version") {
      o->show_version = true;
      // Options already read stay set, but later words, the file name included, are never seen.
      return;
    } else if (!w.empty() && w[0] == '-') {
      o->script_args.push_back(w);
    } else if (!w.empty() && w[0] == '+') {
      o->script_args.push_back(w);
      marked = true;
    } else if (was_marked) {
      o->script_args.push_back(w);
    } else {
      // Each plain word overwrites the one before, so the last one wins.
      o->file_name = w;
    }
  }
}

std::string PathExtension(const char* path) {
  StringBuf ext;
  // Copies the path into a temporary StringBuf and asks SplitPath for the extension alone; the
  // null arguments name the parts not wanted.
  StringBuf(path).SplitPath(nullptr, nullptr, nullptr, &ext);
  return ext.Text();
}

std::string PathBaseName(const char* path) {
  StringBuf name;
  StringBuf(path).SplitPath(nullptr, nullptr, &name, nullptr);
  return name.Text();
}

NamedFileKind ClassifyNamedFile(const std::string& file_name) {
  if (file_name.empty()) return NamedFileKind::kNone;
  std::string ext = PathExtension(file_name.c_str());
  // StrICmp compares without regard to case, so A.MTZ is a scene.
  auto is = [&ext](const char* e) { return StrICmp(ext.c_str(), e) == 0; };
  if (is(".mtz")) return NamedFileKind::kScene;
  for (const char* e : {".pel", ".zrv", ".py"})
    if (is(e)) return NamedFileKind::kScript;
  for (const char* e : {".dxf", ".obj", ".mbm", ".xyz", ".pts", ".fbx"})
    if (is(e)) return NamedFileKind::kImport;
  // Any other extension, or none at all, is reported but not acted on.
  return NamedFileKind::kIgnored;
}

std::string VersionBoxText() {
  StringBuf text;
  text.Format("Moltrave %s %d ie %s, compiled %s.\n", kEditionWord, kVersionNumber, kVersionText,
              BuildDateTime());
  return text.Text();
}

}  // namespace molt
