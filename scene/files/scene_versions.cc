/*
 * Counts scene file names up and removes old numbered versions. IncrementFileName moves the
 * document to the next free name (a lettered branch when the plain next number is taken), drops
 * the old path from the recent-scenes list and restarts the load stamp that SaveScene's increment
 * timer measures from. PruneOldVersions walks down through the numbers below the current one and
 * deletes the oldest existing version beyond the kept count, so each save removes at most one
 * file.
 */
#include "scene/files/scene_versions.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "foundation/stopwatch.h"
#include "foundation/string_buf.h"
#include "scene/document/scene_document.h"
#include "scene/files/scene_paths.h"
#include "scene/store_text.h"
#include "scene/store_values.h"

namespace molt {
namespace {

constexpr int32_t kPrefRecentScenes = 8;
constexpr int32_t kPrefLimitVersions = 248;
constexpr int32_t kPrefVersionCount = 249;
// The walk down through older versions stops here at the latest.
constexpr int kMaxVersionWalk = 100000;

// Matches case-insensitively, removes only the first matching entry, and records no undo for the
// change.
void ForgetRecent(SceneStore& prefs, const std::string& path) {
  if (prefs.GetSafeType(kPrefRecentScenes) != DT_NOD) return;
  prefs.SuppressUndo();
  StringBuf entry;
  for (int32_t i = 0; i < prefs.GetCount(kPrefRecentScenes); ++i) {
    if (prefs.GetSafeType(kPrefRecentScenes, i) != DT_STR) continue;
    GetStoreText(prefs, &entry, kPrefRecentScenes, i);
    if (StrICmp(entry.Text(), path.c_str()) != 0) continue;
    prefs.Delete(1, kPrefRecentScenes, i);
    break;
  }
  prefs.EndUndoSuppress();
}

// A name counts as free when the file cannot be opened or is empty.
bool FreeForVersion(const std::string& path) { return !FileReadable(path) || !FileNonEmpty(path); }

}  // namespace

// Letters come least significant first: 0 gives "A", 25 gives "Z", 26 gives "AB" and 27 gives
// "BB".
std::string BranchLetters(int n) {
  std::string out;
  do {
    out += static_cast<char>('A' + n % 26);
    n /= 26;
  } while (n > 0);
  return out;
}

// The plain incremented name is tried first; when taken, branch names follow, so an incremented
// base "take6" tries "take6_A1", then "take6_B1" and so on. If every branch is taken, the
// incremented name is returned anyway.
std::string NextVersionName(const std::string& path) {
  StringBuf next(path.c_str());
  next.IncrementFileNumber();
  if (FreeForVersion(next.Text())) return next.Text();
  const ScenePathParts parts = SplitScenePath(next.Text());
  for (int n = 0; n < kMaxVersionWalk; ++n) {
    const std::string name = JoinScenePath(parts.drive, parts.folder,
                                           parts.base + "_" + BranchLetters(n) + "1", parts.ext);
    if (FreeForVersion(name)) return name;
  }
  return next.Text();
}

void IncrementFileName(SceneDocument& doc) {
  if (doc.scene_path().Empty()) return;
  const std::string old = doc.scene_path().Text();
  ForgetRecent(doc.prefs(), old);
  doc.set_scene_path(NextVersionName(old).c_str());
  doc.set_load_stamp(ReadPerformanceCounter());
}

void PruneOldVersions(SceneDocument& doc) {
  const SceneStore& p = doc.prefs();
  const int32_t k = SafeStoreInt(p, 0, kPrefVersionCount);
  // Pruning is off when the limit preference is 0, the scene is unnamed, or fewer than two
  // versions are to be kept.
  if (SafeStoreInt(p, 0, kPrefLimitVersions) == 0 || doc.scene_path().Empty() || k < 2) return;
  const std::string current = doc.scene_path().Text();
  const ScenePathParts parts = SplitScenePath(current);
  // The base splits into a stem and its trailing digits; a base with no trailing digits is not
  // pruned.
  size_t digits = parts.base.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(parts.base[digits - 1]))) --digits;
  const std::string stem = parts.base.substr(0, digits);
  const std::string number = parts.base.substr(digits);
  if (number.empty()) return;
  const int width = static_cast<int>(number.size());
  const long v = std::atol(number.c_str());
  std::string format;  // the zero-padded form, once found on disk
  int found = 0;
  for (long o = v - 1; o >= 0 && v - o <= kMaxVersionWalk; --o) {
    char text[32];
    // Numbers are tried unpadded until a padded file is found, after which the padding is used for
    // every lower number; number 0 is the stem alone.
    if (!format.empty())
      std::snprintf(text, sizeof(text), format.c_str(), o);
    else if (o == 0)
      text[0] = '\0';
    else
      std::snprintf(text, sizeof(text), "%ld", o);
    std::string name = JoinScenePath(parts.drive, parts.folder, stem + text, parts.ext);
    // When the unpadded name is missing and is shorter than the current number, the zero-padded
    // form is tried. With "shot012", "shot11" is missing, "shot011" is found and "%03ld" is used
    // from then on.
    if (!FileReadable(name) && format.empty() &&
        static_cast<int>(std::string(text).size()) < width) {
      char padded_format[16];
      std::snprintf(padded_format, sizeof(padded_format), "%%0%dld", width);
      std::snprintf(text, sizeof(text), padded_format, o);
      const std::string padded = JoinScenePath(parts.drive, parts.folder, stem + text, parts.ext);
      if (FileReadable(padded)) {
        format = padded_format;
        name = padded;
      }
    }
    // The walk stops at the first missing number, so a gap in the sequence ends pruning without
    // deleting anything.
    if (!FileReadable(name)) return;
    // found counts existing older versions; with k = 3 and current 12, versions 11 and 10 are kept
    // and 9 is deleted.
    if (++found < k) continue;
    // The current scene file itself is never deleted.
    if (!EqualsNoCase(name, current)) unlink(name.c_str());
    return;
  }
}

}  // namespace molt
