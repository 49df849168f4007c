/*
 * Reads plain-text point files line by line into extra points or into tracker seed positions. Both
 * importers open the file through LineFile, read the scene's axis setting once and convert every
 * position with ImportedPosition before storing it. Extra-point lines are split by SplitFields and
 * tracker lines parsed by ReadLocation. Names are matched against, or chosen to avoid, the rows
 * already in the document, and an extra point's name is stored as soon as its row is made, so
 * later lines of the same file see it.
 */
#include "scene/files/point_import.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "scene/document/scene_document.h"
#include "scene/item_attr_numbers.h"
#include "scene/scene_attr_numbers.h"
#include "scene/store_check.h"
#include "scene/store_text.h"
#include "scene/store_values.h"

namespace molt {
namespace {

// Lines are read 259 characters at a time; the rest of a longer line is read as the next line.
constexpr int kLineChars = 260;
// Tokens and names longer than this are refused (the line is skipped) rather than cut.
constexpr int kFieldChars = 128;

// Owns the FILE opened for reading and closes it when the importer returns, on every path; a null
// path or a failed open leaves it not ok.
class LineFile {
 public:
  explicit LineFile(const char* path) : file_(path ? std::fopen(path, "r") : nullptr) {}
  ~LineFile() {
    if (file_) std::fclose(file_);
  }
  bool ok() const { return file_ != nullptr; }
  bool Next(char* line) { return std::fgets(line, kLineChars, file_) != nullptr; }

 private:
  std::FILE* file_;
};

// The line's fields as sscanf("%s%s%s %[^\n]") finds them, each at most kFieldChars - 1 long;
// -1 when a field is longer.
int SplitFields(const char* line, std::string out[4]) {
  const char* p = line;
  int n = 0;
  for (; n < 3; ++n) {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (!*p) return n;
    const char* start = p;
    while (*p && !std::isspace(static_cast<unsigned char>(*p))) ++p;
    // A token of 128 characters or more makes the whole line -1, which the caller treats like a
    // line of too few fields and skips.
    if (p - start >= kFieldChars) return -1;
    out[n].assign(start, p);
  }
  while (*p && std::isspace(static_cast<unsigned char>(*p)) && *p != '\n') ++p;
  const char* start = p;
  while (*p && *p != '\n') ++p;
  // Only blanks before the fourth field are skipped; it then runs to the newline with inner and
  // trailing blanks kept, so "1 2 3 Left corner" gives f[3] "Left corner".
  if (p == start) return 3;
  if (p - start >= kFieldChars) return -1;
  out[3].assign(start, p);
  return 4;
}

bool StartsNumber(const std::string& text) {
  // Only the first character is checked: a digit or '-' counts, so a field starting with '+' or
  // '.' reads as a name.
  return !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-');
}

bool ExtraNameTaken(const SceneDocument& doc, const char* name) {
  StringBuf have;
  for (int32_t e = 0; e < RowCount(doc, EXTRA); ++e) {
    // Rows whose name is not stored as a string are skipped; the comparison is exact, with strcmp.
    if (doc.GetSafeType(EXTRA, e, EXTRA_NAME) != DT_STR) continue;
    GetStoreText(doc, &have, EXTRA, e, EXTRA_NAME);
    if (std::strcmp(have.Text(), name) == 0) return true;
  }
  return false;
}

std::string FreeHelperName(const SceneDocument& doc) {
  // Tries Helper01, Helper02, ... and takes the first free name: with Helper01 and Helper03
  // present it yields Helper02, and past 99 the number grows to three digits.
  for (int i = 1;; ++i) {
    char name[32];
    std::snprintf(name, sizeof(name), "Helper%02d", i);
    if (!ExtraNameTaken(doc, name)) return name;
  }
}

int32_t FindTrackerByName(const SceneDocument& doc, const char* name) {
  StringBuf have;
  for (int32_t t = 0; t < RowCount(doc, TRACKER); ++t) {
    if (doc.GetSafeType(TRACKER, t, TRACKER_NAME) != DT_STR) continue;
    GetStoreText(doc, &have, TRACKER, t, TRACKER_NAME);
    if (StrICmp(have.Text(), name) == 0) return t;
  }
  return -1;
}

// "x y z name" or "name x y z"; false when the line is neither.
bool ReadLocation(const char* line, Vector* p, std::string* name) {
  char text[kLineChars];
  double x, y, z;
  // The numbers-first form is tried first. "Tr1 0.5 1 2" fails it at once and matches the second
  // form. A line of only three numbers fails both, since the second form reads the first number as
  // the name and then finds only two numbers, so such a line is skipped.
  if (std::sscanf(line, "%lg%lg%lg %259[^\n]", &x, &y, &z, text) == 4 ||
      std::sscanf(line, "%259s%lg%lg%lg", text, &x, &y, &z) == 4) {
    *p = Vector{x, y, z};
    *name = text;
    return true;
  }
  return false;
}

}  // namespace

Vector ImportedPosition(int32_t axes, double x, double y, double z) {
  switch (axes) {
    // Worked case: file position (1, 2, 3) becomes (1, -3, 2) with axes 1 and (1, 3, 2) with axes
    // 2.
    case 0:
      return Vector{x, y, z};
    case 1:
      return Vector{x, -z, y};
    case 2:
      return Vector{x, z, y};
    default:
      MOLT_CHECK_SOURCE_TEXT("import", false, "0");
      return Vector{x, y, z};
  }
}

int32_t ImportExtraPoints(SceneDocument& doc, const char* path) {
  LineFile file(path);
  if (!file.ok()) return 0;
  const int32_t axes = SafeStoreInt(doc, 0, SCENE, SCENE_AXES);
  char line[kLineChars];
  int32_t made = 0;
  while (file.Next(line)) {
    std::string f[4];
    const int n = SplitFields(line, f);
    // Lines with fewer than three fields or an over-long field are skipped. Fields are not checked
    // as numbers, and atof turns a non-numeric field into 0.
    if (n < 3) continue;
    std::string name;
    double v[3];
    // Four fields whose last starts like a number are read as name first: "Corner 1 2 -3" names
    // the point Corner. Otherwise the first three fields are the position and the fourth, if any,
    // is the name.
    if (n == 4 && StartsNumber(f[3])) {
      name = f[0];
      v[0] = std::atof(f[1].c_str()), v[1] = std::atof(f[2].c_str()),
      v[2] = std::atof(f[3].c_str());
    } else {
      for (int i = 0; i < 3; ++i) v[i] = std::atof(f[i].c_str());
      name = n == 4 ? f[3] : FreeHelperName(doc);
    }
    // Every accepted line makes a new point, even when its name repeats an existing one. The
    // helper name is stored before the next line is read, so the next nameless line gets the
    // following number.
    const int32_t e = doc.shots().NewExtraPoint();
    SetStoreText(doc, name.c_str(), EXTRA, e, EXTRA_NAME);
    SetStoreVector(doc, ImportedPosition(axes, v[0], v[1], v[2]), EXTRA, e, EXTRA_POS);
    ++made;
  }
  return made;
}

int32_t ImportTrackerLocations(SceneDocument& doc, const char* path) {
  LineFile file(path);
  if (!file.ok()) return 0;
  const int32_t axes = SafeStoreInt(doc, 0, SCENE, SCENE_AXES);
  // The selection is cleared first, so that afterwards it holds the trackers named in the file.
  doc.trackers().ClearSelection();
  char line[kLineChars];
  int32_t used = 0;
  while (file.Next(line)) {
    Vector p;
    std::string name;
    if (!ReadLocation(line, &p, &name)) continue;
    int32_t t = FindTrackerByName(doc, name.c_str());
    if (t < 0) {
      // A new tracker is made on the active object. It gets the backward flag when pbrate is
      // negative and is tracked at the current frame before its seed is stored.
      t = doc.trackers().NewTracker(doc.active_object());
      doc.trackers().SetName(t, name.c_str());
      if (doc.display().pbrate < 0) doc.trackers().PutBackwardFlag(t, 1);
      doc.trackers().TrackFrame(t, doc.current_frame());
    }
    SetStoreVector(doc, ImportedPosition(axes, p.x, p.y, p.z), TRACKER, t, TRACKER_SEED);
    SetStoreInt(doc, 1, TRACKER, t, TRACKER_ISSEED);
    doc.trackers().SetSelected(t, 1);
    // Lines are counted, not distinct trackers.
    ++used;
  }
  return used;
}

}  // namespace molt
