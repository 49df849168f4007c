// Per-frame metadata side files; see frame_meta_file.h.
#include "imaging/readers/frame_meta_file.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace molt {

namespace {

// The line buffer of the side-file reader: a line holds at most kLineBuffer - 1 characters.
constexpr int kLineBuffer = 20000;

// The cells of a line up to its first CR or LF, split at TAB. A trailing empty cell after the
// last TAB is dropped when `drop_trailing_empty` is set (the header's rule).
std::vector<std::string> SplitCells(const char* line, bool drop_trailing_empty) {
  size_t end = strcspn(line, "\r\n");
  std::vector<std::string> cells;
  size_t start = 0;
  for (size_t i = 0; i <= end; ++i) {
    if (i == end || line[i] == '\t') {
      cells.emplace_back(line + start, i - start);
      start = i + 1;
    }
  }
  if (drop_trailing_empty && !cells.empty() && cells.back().empty()) cells.pop_back();
  return cells;
}

struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};

}  // namespace

StringBuf FrameMetaFileName(const char* footage_name) {
  StringBuf footage(footage_name), drive, folder, base, ext;
  footage.SplitPath(&drive, &folder, &base, &ext);
  base.AppendText("_meta");
  StringBuf out;
  out.MakePath(drive.Text(), folder.Text(), base.Text(), "txt");
  return out;
}

void ReadFrameMetaFile(const char* footage_name, Tab<ImgMetaList*>* frames) {
  const StringBuf path = FrameMetaFileName(footage_name);
  std::unique_ptr<FILE, FileCloser> file(fopen(path.Text(), "r"));
  if (!file) return;
  std::vector<char> line(kLineBuffer);
  if (!fgets(line.data(), kLineBuffer, file.get())) return;
  const std::vector<std::string> columns = SplitCells(line.data(), true);
  std::vector<std::string> current(columns.size());
  while (fgets(line.data(), kLineBuffer, file.get())) {
    const std::vector<std::string> cells = SplitCells(line.data(), false);
    for (size_t c = 0; c < cells.size() && c < columns.size(); ++c)
      if (!cells[c].empty()) current[c] = cells[c];
    auto* list = new ImgMetaList;
    for (size_t c = 0; c < columns.size(); ++c)
      if (!columns[c].empty()) list->Set(columns[c].c_str(), current[c].c_str());
    frames->Append(list);
  }
}

}  // namespace molt
