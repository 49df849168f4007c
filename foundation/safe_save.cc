#include "foundation/safe_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace molt {
namespace {

// Links followed before giving up, as the system's own path walk does (its ELOOP limit).
constexpr int kMaxLinks = 40;
// Bytes of the target's name kept in the temporary name, so that a long name still leaves room
// for the suffix within the system's limit on one name (255 bytes).
constexpr int kMaxNameInTemp = 200;
constexpr int kCreateAttempts = 100;

// The folder part of a path, with its final separator ("" for a bare name).
StringBuf FolderOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  StringBuf folder;
  if (slash) folder.AppendBytes(path, static_cast<int32_t>(slash - path + 1));
  return folder;
}

// The descriptor of a path's folder for fsync, or -1.
int OpenFolder(const char* path) {
  StringBuf folder = FolderOf(path);
  return open(folder.Empty() ? "." : folder.Text(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

bool SafeSave::Fail(const char* text, int error_number) {
  error_.AssignText(text);
  errno_ = error_number;
  return false;
}

// Follows symbolic links to the file they name; a relative link is relative to its own folder.
bool SafeSave::ResolveTarget(const char* path) {
  target_.AssignText(path);
  for (int hops = 0;; ++hops) {
    struct stat st;
    if (lstat(target_.Text(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    if (hops == kMaxLinks) return Fail(kTooManyLinks, ELOOP);
    const int64_t size = st.st_size > 0 ? st.st_size : 4096;
    StringBuf link;
    char* bytes = static_cast<char*>(std::malloc(size + 1));
    const ssize_t n = readlink(target_.Text(), bytes, size + 1);
    if (n < 0 || n > size) {
      std::free(bytes);
      return Fail(n < 0 ? std::strerror(errno) : kTooManyLinks, n < 0 ? errno : ELOOP);
    }
    link.AppendBytes(bytes, static_cast<int32_t>(n));
    std::free(bytes);
    if (link.CharAt(0) == '/') {
      target_.Assign(link);
    } else {
      StringBuf next = FolderOf(target_.Text());
      next.Append(link);
      target_.Assign(next);
    }
  }
}

// Whether the resolved target may be replaced; *exists and *mode describe it.
bool SafeSave::TargetMayBeReplaced(bool* exists, unsigned* mode) {
  struct stat st;
  *exists = stat(target_.Text(), &st) == 0;
  if (!*exists) {
    if (errno == ENOENT) return true;
    return Fail(std::strerror(errno), errno);
  }
  if (!S_ISREG(st.st_mode)) return Fail(kNotAFile, EISDIR);
  // Without any write bit the file is read-only even for a user whom the system would let
  // write it anyway (the administrator).
  if ((st.st_mode & 0222) == 0 || access(target_.Text(), W_OK) != 0) return Fail(kReadOnly, EACCES);
  *mode = st.st_mode & 07777;
  return true;
}

bool SafeSave::Begin(const char* path) {
  Abandon();
  error_.Clear();
  errno_ = 0;
  if (!path || !*path) return Fail(std::strerror(ENOENT), ENOENT);
  if (!ResolveTarget(path)) return false;
  bool exists = false;
  unsigned mode = 0;
  if (!TargetMayBeReplaced(&exists, &mode)) return false;

  // ".<name>.<pid>-<serial>.tmp" beside the target: hidden, and never a name a user chose.
  static std::atomic<unsigned> serial{0};
  const StringBuf folder = FolderOf(target_.Text());
  const char* name = target_.Text() + folder.Length();
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    temp_.Format("%s.%.*s.%d-%u.tmp", folder.Text(), kMaxNameInTemp, name,
                 static_cast<int>(getpid()), serial.fetch_add(1));
    fd_ = open(temp_.Text(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) break;
    if (errno != EEXIST) {
      const int e = errno;
      temp_.Clear();
      return Fail(std::strerror(e), e);
    }
  }
  if (fd_ < 0) {
    temp_.Clear();
    return Fail(std::strerror(EEXIST), EEXIST);
  }
  if (exists) fchmod(fd_, mode);
  return true;
}

std::FILE* SafeSave::Stream() {
  if (!stream_ && fd_ >= 0) stream_ = fdopen(fd_, "wb");
  return stream_;
}

bool SafeSave::Commit() {
  if (fd_ < 0) return Fail("no save was begun", EBADF);
  // Every step runs, so that the descriptor is closed whatever failed; the first error counts.
  int e = 0;
  errno = 0;
  if (stream_ && (std::fflush(stream_) != 0 || std::ferror(stream_))) e = errno ? errno : EIO;
  if (fsync(fd_) != 0 && !e) e = errno;
  const int closed = stream_ ? std::fclose(stream_) : close(fd_);
  if (closed != 0 && !e) e = errno ? errno : EIO;
  stream_ = nullptr;
  fd_ = -1;
  if (e) {
    Abandon();
    return Fail(kWriteFailed, e);
  }
  // The target may have changed while the file was written.
  bool exists = false;
  unsigned mode = 0;
  if (!TargetMayBeReplaced(&exists, &mode)) {
    Abandon();
    return false;
  }
  if (std::rename(temp_.Text(), target_.Text()) != 0) {
    e = errno;
    Abandon();
    return Fail(std::strerror(e), e);
  }
  temp_.Clear();
  // The rename itself reaches the disk with the folder.
  const int dir = OpenFolder(target_.Text());
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

void SafeSave::Abandon() {
  if (stream_) {
    std::fclose(stream_);
  } else if (fd_ >= 0) {
    close(fd_);
  }
  stream_ = nullptr;
  fd_ = -1;
  if (!temp_.Empty()) unlink(temp_.Text());
  temp_.Clear();
}

}  // namespace molt
