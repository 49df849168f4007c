// Numbered versions of a scene file (scene7.mtz, scene8.mtz, ...): moving the document to the
// next version's name, branch names when that version exists already (scene8_A1.mtz), and
// deleting the oldest version beyond the preference's limit.
#pragma once

#include <string>

namespace molt {

class SceneDocument;

// n in base 26 with the digits "A" to "Z", least significant first: 0 "A", 25 "Z", 26 "AB".
std::string BranchLetters(int n);

// The name the next version gets: the number before the extension plus one, zero-padded to
// at least its width; when that file exists and is not empty, the first free branch name
// base + "_" + letters + "1" + extension.
std::string NextVersionName(const std::string& path);

// Replaces the document's file name by the next version's (nothing for an unnamed scene),
// drops the old name from the recent-scene list and restarts the versioning clock. Old
// versions are pruned by the save, once the new version is safely written.
void IncrementFileName(SceneDocument& doc);

// With the version limit on (preferences 248 and 249), deletes the one version the limit
// leaves out: walking down from the current version, the k-th existing one. Never the
// document's own file.
void PruneOldVersions(SceneDocument& doc);

}  // namespace molt
