/*
 * Splits a scene path into drive, folder, base and extension, joins such pieces back together, and
 * tests files on disk. For the pieces SplitScenePath returns, JoinScenePath rebuilds the same
 * path, since the folder already ends in a separator and the extension starts with '.'.
 */
#include "scene/files/scene_paths.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>

#include "foundation/string_buf.h"

namespace molt {

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

bool EqualsNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && StrICmp(a.c_str(), b.c_str()) == 0;
}

ScenePathParts SplitScenePath(const std::string& path) {
  ScenePathParts parts;
  size_t start = 0;
  // Only the second character is tested, so any two-character prefix ending in ':' counts as a
  // drive.
  if (path.size() >= 2 && path[1] == ':') {
    parts.drive = path.substr(0, 2);
    start = 2;
  }
  size_t name = start;
  for (size_t i = path.size(); i > start; --i) {
    if (IsPathSeparator(path[i - 1])) {
      name = i;
      break;
    }
  }
  parts.folder = path.substr(start, name - start);
  const std::string rest = path.substr(name);
  const size_t dot = rest.rfind('.');
  // A '.' followed by digits or by nothing makes digits_only true; "take.0001" stays whole as the
  // base.
  bool digits_only = dot != std::string::npos;
  for (size_t i = dot == std::string::npos ? rest.size() : dot + 1; i < rest.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(rest[i]))) digits_only = false;
  if (dot == std::string::npos || digits_only) {
    parts.base = rest;
  } else {
    parts.base = rest.substr(0, dot);
    parts.ext = rest.substr(dot);
  }
  return parts;
}

std::string JoinScenePath(const std::string& drive, const std::string& folder,
                          const std::string& base, const std::string& ext) {
  std::string out = drive;
  if (!drive.empty() && drive.back() != ':') out += ':';
  out += folder;
  // A separator is added only when a base follows, so joining a folder with an empty base leaves
  // the folder as given.
  if (!folder.empty() && !base.empty() && !IsPathSeparator(folder.back())) out += kPathSeparator;
  out += base;
  if (!ext.empty()) {
    if (ext[0] != '.') out += '.';
    out += ext;
  }
  return out;
}

bool FileReadable(const std::string& path) {
  if (path.empty()) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

bool FileNonEmpty(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

}  // namespace molt
