// The tree file container: a whole node tree as one gzip stream. Scene files (.mtz) and the
// preferences file (prefs14.dat) both use it; they differ only in what the tree holds.
//
// The stream, once decompressed, is the body of the root table and nothing else (no header,
// magic or checksum of its own). All integers are 32-bit two's complement, little-endian in
// files this program writes; a file of the opposite byte order is recognised by its first word
// (the root's slot count, which is below 65536 when read the right way round) and read with
// every multi-byte value swapped by the layout of its payload type.
//
//   table: int32 count, then per slot an int32 kind (0 empty, 1 table, 2 list, 3 and above a
//          datum of that payload type) followed by that node's body unless the kind is 0
//   list:  int32 element type, int32 element length, int32 count, the default element, then
//          count elements packed
//   datum: int32 size, then the payload (its type is the kind written before it)
//
// Reading trusts nothing in the file: a count, length or type that is negative, larger than
// the rest of the stream can hold, or absurd fails the read with a reason, storage grows only
// as the data actually arrive, and a failed read leaves the tree being read into untouched.
// Writing goes through the program's safe save (foundation/safe_save.h): a temporary file
// beside the target replaces it only once it is completely written and flushed to disk.
#pragma once

#include <cstdint>
#include <cstdio>

#include "scene/node_tree.h"

namespace molt {

class SceneStore;

// The reason the last read or write of a tree file failed; empty after one that succeeded.
// Shared by the whole program (files are read and written on the main thread). Writing
// failures read "couldn't open output file" (the file cannot be made, or may not be replaced:
// a folder or a read-only file), "write failed %d, writing %lld bytes after completing %lld",
// "a value of type %d cannot be stored in a file" or "couldn't finish writing the output
// file".
const char* TreeFileErrorText();

// The store whose preference 19 (`compress`) decides how SceneStore::WriteFile compresses:
// level 9 when set, stored (gzip framing without compression) otherwise. The preferences
// start-up installs the program-wide preference store; until then files are written stored,
// that preference's default.
void SetTreeFilePreferences(const SceneStore* prefs);

struct TreeWriteOptions {
  bool compress = false;    // gzip level 9 instead of stored blocks
  bool big_endian = false;  // the opposite byte order, as files from such machines have it
};

// Writes the tree under `root` to `path` (see above); 1 when the file was written, flushed,
// closed and renamed into place, 0 otherwise with the reason in TreeFileErrorText. The old
// file, if any, is untouched on failure, and no temporary file is left behind.
int WriteTreeFile(const NodeTab& root, const char* path, const TreeWriteOptions& options);

// Reads a whole tree file, gzip-compressed or plain, of either byte order. Returns the new
// root table (the caller owns it), or null with the reason in TreeFileErrorText. Opening is
// tried twice, 750 ms apart, as a file being written by another program may be held briefly.
NodeTab* ReadTreeFile(const char* path);

// The same from an open file descriptor, from its current offset to its end; the descriptor
// stays open and its offset is undefined afterwards.
NodeTab* ReadTreeFd(int fd);

// Writes `node` as indented text after `prefix` (for inspection; nothing reads it back):
// tables as "NODE TABLE:" with one line per slot under the prefix "<prefix><slot>\t", lists
// as "LIST(ty=.., len=.., cnt=..)," with one line per element, datums as one line by their
// type. 1 when everything was written, 0 when the stream failed.
int DumpNode(const NodeHdr& node, std::FILE* out, const char* prefix);

// For tests: the pause before the second attempt to open a file for reading (750 ms).
void SetTreeFileRetryDelayForTest(int milliseconds);

}  // namespace molt
