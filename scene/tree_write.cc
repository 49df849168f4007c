// Writing tree files. The tree is written to a temporary file beside the target; only a file
// that was completely written, closed and flushed to disk is renamed over the target, so a
// failed write never costs the previous file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/string_buf.h"
#include "scene/deflate_sink.h"
#include "scene/payload_rules.h"
#include "scene/tree_file.h"
#include "scene/tree_file_internal.h"
#include "scene/tree_limits.h"

namespace molt {
namespace {

constexpr const char* kOpenFailed = "couldn't open output file";
constexpr const char* kFinishFailed = "couldn't finish writing the output file";
constexpr const char* kTooDeep = "tables nested too deeply to write";

// Small writes (counts, kinds, short payloads) gather in a buffer of this size; longer runs go
// to deflate straight from the tree.
constexpr int32_t kBufferSize = 1 << 16;
constexpr int64_t kDirectWrite = 1 << 10;

// Datums of the structural kinds (an untyped value, or a type code a table or list owns) and
// of codes beyond what a file may carry have no body a reader could tell from the next entry:
// they are written as empty slots, which is how an untyped value reads anyway.
bool WritableDatumType(DatumType type) { return type > DT_LIS && type <= kTreeFileMaxType; }
bool WritableListType(DatumType type) { return type >= 0 && type <= kTreeFileMaxType; }

class TreeWriter {
 public:
  TreeWriter(DeflateSink* sink, bool swap)
      : sink_(sink), swap_(swap), buffer_(new uint8_t[kBufferSize]) {}

  bool WriteRoot(const NodeTab& root) { return WriteTable(root, 0) && Flush(); }

 private:
  bool WriteTable(const NodeTab& table, int depth);
  bool WriteList(const ListHdr& list);
  bool WriteDatum(const Datum& datum);
  // `count` payloads of `type`, `len` bytes each, swapped on the way when the file's byte
  // order is the opposite.
  bool WritePayloads(DatumType type, const uint8_t* bytes, int64_t len, int64_t count);
  bool WriteInt(int32_t v);
  bool WriteBytes(const void* bytes, int64_t n);
  bool Push(const uint8_t* bytes, int64_t n);
  bool Flush();

  DeflateSink* sink_;
  bool swap_;
  std::unique_ptr<uint8_t[]> buffer_;
  int32_t used_ = 0;
  int64_t completed_ = 0;  // bytes deflated so far
};

bool TreeWriter::Push(const uint8_t* bytes, int64_t n) {
  while (n > 0) {
    const int64_t ask = std::min(n, kTreeFileMaxCall);
    if (!sink_->Write(bytes, ask)) {
      FormatTreeFileErrorText("write failed %d, writing %lld bytes after completing %lld\n",
                              sink_->error(), static_cast<long long>(ask),
                              static_cast<long long>(completed_));
      return false;
    }
    completed_ += ask;
    bytes += ask;
    n -= ask;
  }
  return true;
}

bool TreeWriter::Flush() {
  const int32_t n = used_;
  used_ = 0;
  return Push(buffer_.get(), n);
}

bool TreeWriter::WriteBytes(const void* bytes, int64_t n) {
  if (n == 0) return true;
  const auto* p = static_cast<const uint8_t*>(bytes);
  if (n >= kDirectWrite) return Flush() && Push(p, n);
  if (used_ + n > kBufferSize && !Flush()) return false;
  std::memcpy(buffer_.get() + used_, p, static_cast<size_t>(n));
  used_ += static_cast<int32_t>(n);
  return true;
}

bool TreeWriter::WriteInt(int32_t v) {
  uint8_t bytes[4];
  std::memcpy(bytes, &v, 4);
  if (swap_) std::reverse(bytes, bytes + 4);
  return WriteBytes(bytes, 4);
}

bool TreeWriter::WritePayloads(DatumType type, const uint8_t* bytes, int64_t len, int64_t count) {
  if (!swap_ || len == 0) return WriteBytes(bytes, len * count);
  // A block of whole payloads at a time, swapped in a copy: the tree itself is not touched.
  const int64_t per_block = std::max<int64_t>(1, kBufferSize / len);
  std::vector<uint8_t> block(static_cast<size_t>(std::min(count, per_block) * len));
  for (int64_t done = 0; done < count;) {
    const int64_t n = std::min(per_block, count - done);
    std::memcpy(block.data(), bytes + done * len, static_cast<size_t>(n * len));
    for (int64_t i = 0; i < n; ++i) SwapPayload(type, block.data() + i * len, len);
    if (!WriteBytes(block.data(), n * len)) return false;
    done += n;
  }
  return true;
}

bool TreeWriter::WriteTable(const NodeTab& table, int depth) {
  if (depth > kTreeFileMaxDepth) {
    SetTreeFileErrorText(kTooDeep);
    return false;
  }
  if (!WriteInt(table.Count())) return false;
  for (int32_t i = 0; i < table.Count(); ++i) {
    const NodeHdr* node = table.Slots()[i];
    bool ok;
    if (!node) {
      ok = WriteInt(DT_NUL);
    } else if (const NodeTab* sub = AsTable(*node)) {
      ok = WriteInt(DT_NOD) && WriteTable(*sub, depth + 1);
    } else if (const ListHdr* list = AsList(*node); list && WritableListType(list->Elem_Type())) {
      ok = WriteInt(DT_LIS) && WriteList(*list);
    } else if (const Datum* datum = AsDatum(*node); datum && WritableDatumType(datum->Type())) {
      ok = WriteInt(datum->Type()) && WriteDatum(*datum);
    } else {
      ok = WriteInt(DT_NUL);
    }
    if (!ok) return false;
  }
  return true;
}

bool TreeWriter::WriteList(const ListHdr& list) {
  const int32_t len = list.Elem_Len();
  // Elements of no bytes carry nothing; a count of them would only be a trap for readers.
  const int32_t count = len > 0 ? list.Count() : 0;
  return WriteInt(list.Elem_Type()) && WriteInt(len) && WriteInt(count) &&
         WritePayloads(list.Elem_Type(), list.DefaultElem(), len, 1) &&
         WritePayloads(list.Elem_Type(), list.Data(), len, count);
}

bool TreeWriter::WriteDatum(const Datum& datum) {
  return WriteInt(datum.Elem_Len()) &&
         WritePayloads(datum.Type(), datum.Payload(), datum.Elem_Len(), 1);
}

// Creates a new file beside `path` for writing and returns its descriptor, or -1. Its mode is
// the old file's, when there is one, so that replacing a file keeps who may read it.
int CreateTempBeside(const char* path, StringBuf* temp) {
  static std::atomic<unsigned> serial{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp->Format("%s.%d-%u.tmp", path, static_cast<int>(getpid()), serial.fetch_add(1));
    const int fd = open(temp->Text(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    struct stat old;
    if (stat(path, &old) == 0 && S_ISREG(old.st_mode)) fchmod(fd, old.st_mode & 07777);
    return fd;
  }
  return -1;
}

}  // namespace

int WriteTreeFile(const NodeTab& root, const char* path, const TreeWriteOptions& options) {
  SetTreeFileErrorText("");
  StringBuf temp;
  const int fd = CreateTempBeside(path, &temp);
  if (fd < 0) {
    SetTreeFileErrorText(kOpenFailed);
    return 0;
  }
  bool ok;
  {
    DeflateSink sink(fd, options.compress ? 9 : 0);
    if (!sink.ok()) {
      SetTreeFileErrorText(kOpenFailed);
      ok = false;
    } else {
      const bool big_host = std::endian::native == std::endian::big;
      TreeWriter writer(&sink, options.big_endian != big_host);
      ok = writer.WriteRoot(root);
      // The gzip stream's end (checksum and length) and all zlib still holds; only then, and
      // once on disk, is the file whole.
      if (ok && (!sink.Finish() || fsync(fd) != 0)) {
        SetTreeFileErrorText(kFinishFailed);
        ok = false;
      }
    }
  }
  if (close(fd) != 0 && ok) {
    SetTreeFileErrorText(kFinishFailed);
    ok = false;
  }
  if (ok && std::rename(temp.Text(), path) != 0) {
    SetTreeFileErrorText(kFinishFailed);
    ok = false;
  }
  if (!ok) unlink(temp.Text());
  return ok ? 1 : 0;
}

}  // namespace molt
