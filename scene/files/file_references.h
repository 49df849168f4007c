// The files a scene refers to (footage, alpha sequences, presets, meshes, textures, vertex
// caches, render and export targets), checked at the end of every load. A reference that no
// longer opens is looked for where the scene's move suggests, beside the scene, below the
// scene's folder and beside the last file the user picked, and finally asked for (or, for
// files the program writes, handled as a preference says). Every found location is written
// back into the reference.
#pragma once

#include <cstdint>
#include <string>

namespace molt {

class SceneDocument;

// Checks every reference of the scene; returns how many were rewritten. *missing counts the
// input references left missing (cancelled dialogs included).
int32_t CheckFileReferences(SceneDocument& doc, int32_t* missing);

// The scene moved together with the referenced file: old scene path O and reference R share a
// folder prefix; when the new scene path N ends with O's rest after it, the candidate is N's
// beginning followed by R's rest.
bool RelocateByCommonTail(const std::string& old_scene, const std::string& reference,
                          const std::string& new_scene, std::string* candidate);
// The reference passes through a folder named like the new scene's own folder: the candidate
// is the new scene's path up to that folder followed by the reference from it on.
bool RelocateByFolderName(const std::string& reference, const std::string& new_scene,
                          std::string* candidate);

// Limits of the search below a folder, so that a huge tree or a loop of links cannot hold up
// the load.
struct TreeSearchLimits {
  int max_depth = 8;
  int max_folders = 2000;
};
// Depth-first search below `folder` for a file named `name`; true with its path. Folders whose
// name begins with '.' and symbolic links to folders are not entered.
bool FindFileInTree(const std::string& folder, const std::string& name, std::string* found,
                    const TreeSearchLimits& limits = TreeSearchLimits());

}  // namespace molt
