// Writing tree files, through the program's safe save (foundation/safe_save.h): a failed write
// never costs the previous file.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/safe_save.h"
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

constexpr const char* kUnwritableType = "a value of type %d cannot be stored in a file";

// Datums of the structural kinds (an untyped value, or a type code a table or list owns) have
// no body a reader could tell from the next entry: they are written as empty slots, which is
// how an untyped value reads anyway.
bool StructuralDatumType(DatumType type) { return type >= DT_NUL && type <= DT_LIS; }
// A code beyond what a file may carry cannot be written at all: the write fails rather than
// lose the value silently.
bool WritableType(DatumType type) { return type >= 0 && type <= kTreeFileMaxType; }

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
      FormatTreeFileErrorText("write failed %d, writing %lld bytes after completing %lld",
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
    } else if (const ListHdr* list = AsList(*node)) {
      ok = WriteInt(DT_LIS) && WriteList(*list);
    } else if (const Datum* datum = AsDatum(*node); datum && !StructuralDatumType(datum->Type())) {
      ok = WriteInt(datum->Type()) && WriteDatum(*datum);
    } else {
      ok = WriteInt(DT_NUL);
    }
    if (!ok) return false;
  }
  return true;
}

bool TreeWriter::WriteList(const ListHdr& list) {
  if (!WritableType(list.Elem_Type())) {
    FormatTreeFileErrorText(kUnwritableType, list.Elem_Type());
    return false;
  }
  const int32_t len = list.Elem_Len();
  // Elements of no bytes carry nothing; a count of them would only be a trap for readers.
  const int32_t count = len > 0 ? list.Count() : 0;
  return WriteInt(list.Elem_Type()) && WriteInt(len) && WriteInt(count) &&
         WritePayloads(list.Elem_Type(), list.DefaultElem(), len, 1) &&
         WritePayloads(list.Elem_Type(), list.Data(), len, count);
}

bool TreeWriter::WriteDatum(const Datum& datum) {
  if (!WritableType(datum.Type())) {
    FormatTreeFileErrorText(kUnwritableType, datum.Type());
    return false;
  }
  return WriteInt(datum.Elem_Len()) &&
         WritePayloads(datum.Type(), datum.Payload(), datum.Elem_Len(), 1);
}

}  // namespace

int WriteTreeFile(const NodeTab& root, const char* path, const TreeWriteOptions& options) {
  SetTreeFileErrorText("");
  SafeSave save;
  if (!save.Begin(path)) {
    SetTreeFileErrorText(kOpenFailed);
    return 0;
  }
  {
    DeflateSink sink(save.fd(), options.compress ? 9 : 0);
    if (!sink.ok()) {
      SetTreeFileErrorText(kOpenFailed);
      return 0;
    }
    const bool big_host = std::endian::native == std::endian::big;
    TreeWriter writer(&sink, options.big_endian != big_host);
    if (!writer.WriteRoot(root)) return 0;  // the writer said why
    // The gzip stream's end (checksum and length) and all zlib still holds.
    if (!sink.Finish()) {
      SetTreeFileErrorText(kFinishFailed);
      return 0;
    }
  }
  // On disk, then in place of the old file.
  if (!save.Commit()) {
    SetTreeFileErrorText(kFinishFailed);
    return 0;
  }
  return 1;
}

}  // namespace molt
