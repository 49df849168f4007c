// Path pieces as scene files see them: drive, folder, base name and extension. The drive is
// the first two characters when the second is ':'; the folder runs from after the drive up to
// and including the last '/' or '\'; the extension starts at the last '.' of the rest, except
// that when only digits (or nothing) follow that '.' there is no extension and the '.' stays in
// the base name (take.0001 has none; take.0001.exr has ".exr").
#pragma once

#include <string>

namespace molt {

struct ScenePathParts {
  std::string drive;   // "D:" or empty
  std::string folder;  // with its trailing separator, or empty
  std::string base;
  std::string ext;  // with its leading '.', or empty
};

ScenePathParts SplitScenePath(const std::string& path);
// drive + folder + base + ext, with ':' after a drive and a separator after a folder where
// they are missing, and '.' before an extension that lacks one.
std::string JoinScenePath(const std::string& drive, const std::string& folder,
                          const std::string& base, const std::string& ext);

// True when the file opens for reading.
bool FileReadable(const std::string& path);
// True when the file exists with a size above 0.
bool FileNonEmpty(const std::string& path);

bool IsPathSeparator(char c);
bool EqualsNoCase(const std::string& a, const std::string& b);

}  // namespace molt
