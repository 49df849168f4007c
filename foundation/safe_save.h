// SafeSave: the one way the program writes a file (scenes, preferences, XML, images, LUTs...).
// The new content goes to a temporary file with a unique name in the target's own folder; only
// once it is complete and on disk does it replace the target, in one rename. A save that fails
// or is abandoned leaves the old file exactly as it was and no temporary file behind.
//
//   SafeSave save;
//   if (!save.Begin(path)) report(save.error());
//   ... write through save.fd() or save.Stream() ...
//   if (!save.Commit()) report(save.error());
//
// The target is the file the path names after following symbolic links: a link stays a link
// and the file it points to is replaced. A replaced file keeps its permission bits; a new one
// gets 0666 less the umask. A read-only target is refused, as Windows refuses to replace one,
// and so are folders and anything else that is not a regular file.
#pragma once

#include <cstdio>

#include "foundation/string_buf.h"

namespace molt {

class SafeSave {
 public:
  // Texts of error() for the refusals of Begin; other failures give the system's text.
  static constexpr const char* kReadOnly = "the file is read-only";
  static constexpr const char* kNotAFile = "it is a folder or a device, not a file";
  static constexpr const char* kTooManyLinks = "too many symbolic links";
  static constexpr const char* kWriteFailed = "the file could not be written completely";

  SafeSave() = default;
  ~SafeSave() { Abandon(); }
  SafeSave(const SafeSave&) = delete;
  SafeSave& operator=(const SafeSave&) = delete;

  // Resolves the target and creates the temporary file beside it. False, with error(), when
  // the target may not be replaced or the temporary file cannot be made.
  bool Begin(const char* path);

  // The temporary file, open for writing; -1 outside Begin .. Commit.
  int fd() const { return fd_; }
  // A buffered stream over fd() (made at the first call, owned by this object); null when
  // there is no open save. Use either the stream or the descriptor, not both.
  std::FILE* Stream();

  // Flushes, syncs and closes the temporary file and renames it over the target. False, with
  // error(), when any of that failed: the target is then untouched and the temporary file gone.
  bool Commit();
  // Drops an uncommitted save (also done by the destructor).
  void Abandon();

  const char* error() const { return error_.Text(); }
  // The system's error number of the failure (EACCES for a read-only target), 0 when none.
  int error_number() const { return errno_; }
  // The file that is replaced: the path after following symbolic links.
  const char* target() const { return target_.Text(); }

 private:
  bool Fail(const char* text, int error_number);
  bool ResolveTarget(const char* path);
  bool TargetMayBeReplaced(bool* exists, unsigned* mode);

  StringBuf target_;
  StringBuf temp_;
  StringBuf error_;
  int errno_ = 0;
  int fd_ = -1;
  std::FILE* stream_ = nullptr;
};

}  // namespace molt
