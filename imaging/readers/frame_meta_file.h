// Per-frame metadata side files. Beside footage "shot.0001.dpx" (or "clip.mov") a text file
// "shot.0001_meta.txt" ("clip_meta.txt") may describe every frame: a header line of column
// names separated by TAB, then one line per frame, frame 0 first, with the cells separated by
// TAB. An empty cell keeps the value its column had on the line above, so a file need only
// write what changes.
#pragma once

#include <cstdint>

#include "foundation/string_buf.h"
#include "foundation/tab.h"
#include "imaging/buffers/img_meta_list.h"

namespace molt {

// The side file's name: the footage's drive and folder, its base name with "_meta" appended,
// and ".txt". The extension is the text from the last '.' of the file part unless only digits
// (or nothing) follow it: shot.0001 gives shot.0001_meta.txt.
StringBuf FrameMetaFileName(const char* footage_name);

// Reads the side file of `footage_name` and appends one list per frame line to `frames`
// (every named column with its current value, possibly empty). A missing or unreadable file
// adds nothing, as does a file with a header and no further line. Lines are read as by a
// 20,000-byte line buffer: the rest of a longer line is read as the next line.
void ReadFrameMetaFile(const char* footage_name, Tab<ImgMetaList*>* frames);

}  // namespace molt
