// Reading tree files. The reader builds a new tree aside and hands it over only when the whole
// stream was read. It checks every count, length and type against what the rest of the stream
// can hold before acting on it, and grows storage only as the data arrive, so a damaged or
// hostile file costs no more memory than its own bytes justify.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "scene/inflate_source.h"
#include "scene/payload_rules.h"
#include "scene/tree_file.h"
#include "scene/tree_file_internal.h"
#include "scene/tree_limits.h"

namespace molt {
namespace {

constexpr const char* kOpenFailed = "couldn't open input file";
constexpr const char* kReadFailed = "couldn't read input file";
constexpr const char* kEndsEarly = "input file ends early";
constexpr const char* kCorrupt = "input file is corrupt";
constexpr const char* kNegative = "negative count or length in input file";
constexpr const char* kBeyondEnd = "count or length beyond the end of input file";
constexpr const char* kBadType = "bad entry type in input file";
constexpr const char* kBadLength = "impossible element length in input file";
constexpr const char* kTooDeep = "tables nested too deeply in input file";
constexpr const char* kTrailing = "data after the end of the tree in input file";
constexpr const char* kWrongSize = "value of the wrong size for its type in input file";
constexpr const char* kNoMemory = "not enough memory to read input file";

// Small reads (counts, kinds, short payloads) are served from a buffer of this size; longer runs
// go straight from inflate into their storage.
constexpr int32_t kBufferSize = 1 << 9;
constexpr int64_t kDirectRead = 1 << 7;
// Elements of an older size are read this many bytes at a time.
constexpr int32_t kUpgradeBlock = 1 << 16;
// Storage made before the data that fill it arrive; beyond it, storage doubles as they come.
constexpr int64_t kEagerBytes = 1 << 20;
constexpr int32_t kEagerSlots = 1 << 16;
// The largest expansion deflate can achieve: a gzip stream of n bytes never inflates to more
// than about 1032 x n bytes.
constexpr int64_t kMaxInflateRatio = 1032;
constexpr uint32_t kSwappedFirstWord = 0x10000;

int32_t ByteSwap32(int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  return static_cast<int32_t>((u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u) |
                              (u << 24));
}

// Size of the storage to have for `have` of `total` units once more data are to come: all
// of it while small, else twice what has arrived.
int64_t NextStep(int64_t have, int64_t total, int64_t unit) {
  const int64_t eager = std::max<int64_t>(1, kEagerBytes / std::max<int64_t>(unit, 1));
  return std::min(total, std::max(have + 1, std::max(2 * have, eager)));
}

class TreeReader {
 public:
  TreeReader(InflateSource* source, int64_t limit)
      : source_(source), limit_(limit), buffer_(new uint8_t[kBufferSize]) {}

  // The whole stream as a new root table, or null with error() set.
  NodeTab* ReadRoot();
  const char* error() const { return error_ ? error_ : kEndsEarly; }

 private:
  bool Fail(const char* text) {
    if (!error_) error_ = text;
    return false;
  }
  // Why the stream stopped short.
  bool FailStream();
  // Bytes the rest of the stream may still hold (an upper bound).
  int64_t Remaining() const { return limit_ - consumed_; }

  int64_t Pull(uint8_t* dst, int64_t n);
  bool Refill();
  bool ReadBytes(void* dst, int64_t n);
  bool Skip(int64_t n);
  bool ReadInt(int32_t* v);
  bool AtEnd();

  bool ReadTable(NodeTab* table, int32_t count, int depth);
  NodeHdr* ReadNode(int32_t kind, int depth);
  Datum* ReadDatum(DatumType type);
  ListHdr* ReadList();
  bool ReadElements(ListHdr* list, int32_t count);
  bool ReadUpgradedElements(ListHdr* list, int32_t old_len, int32_t count);

  InflateSource* source_;
  int64_t limit_;
  int64_t consumed_ = 0;
  bool swap_ = false;
  std::unique_ptr<uint8_t[]> buffer_;
  int32_t pos_ = 0, end_ = 0;
  const char* error_ = nullptr;
};

bool TreeReader::FailStream() {
  switch (source_->status()) {
    case InflateSource::Status::kReadError:
      return Fail(kReadFailed);
    case InflateSource::Status::kCorrupt:
      return Fail(kCorrupt);
    default:
      return Fail(kEndsEarly);
  }
}

int64_t TreeReader::Pull(uint8_t* dst, int64_t n) { return source_->Read(dst, n); }

bool TreeReader::Refill() {
  const int64_t got = Pull(buffer_.get(), kBufferSize);
  pos_ = 0;
  end_ = static_cast<int32_t>(got);
  // A short fill found the end of the data: from now on the limit is exact.
  if (got < kBufferSize) limit_ = std::min(limit_, consumed_ + got);
  return got > 0;
}

bool TreeReader::ReadBytes(void* dst_bytes, int64_t n) {
  auto* dst = static_cast<uint8_t*>(dst_bytes);
  const int64_t buffered = std::min<int64_t>(n, end_ - pos_);
  if (buffered > 0) {
    std::memcpy(dst, buffer_.get() + pos_, static_cast<size_t>(buffered));
    pos_ += static_cast<int32_t>(buffered);
    consumed_ += buffered;
    dst += buffered;
    n -= buffered;
  }
  if (n == 0) return true;
  if (n >= kDirectRead) {  // longer runs go straight to their storage
    if (Pull(dst, n) != n) return FailStream();
    consumed_ += n;
    return true;
  }
  if (!Refill() || end_ < n) return FailStream();
  std::memcpy(dst, buffer_.get(), static_cast<size_t>(n));
  pos_ = static_cast<int32_t>(n);
  consumed_ += n;
  return true;
}

bool TreeReader::Skip(int64_t n) {
  while (n > 0) {
    if (pos_ == end_ && !Refill()) return FailStream();
    const int64_t take = std::min<int64_t>(n, end_ - pos_);
    pos_ += static_cast<int32_t>(take);
    consumed_ += take;
    n -= take;
  }
  return true;
}

bool TreeReader::ReadInt(int32_t* v) {
  if (end_ - pos_ >= 4) {
    std::memcpy(v, buffer_.get() + pos_, 4);
    pos_ += 4;
    consumed_ += 4;
  } else if (!ReadBytes(v, 4)) {
    return false;
  }
  if (swap_) *v = ByteSwap32(*v);
  return true;
}

// The tree must be all the data hold, and a gzip stream must end cleanly, its checksum and
// length intact.
bool TreeReader::AtEnd() {
  if (pos_ < end_) return Fail(kTrailing);
  uint8_t extra;
  if (Pull(&extra, 1) > 0) return Fail(kTrailing);
  if (source_->status() != InflateSource::Status::kEnd) return FailStream();
  return true;
}

NodeTab* TreeReader::ReadRoot() {
  uint8_t first[4];
  if (!ReadBytes(first, 4)) return nullptr;
  // The root's slot count tells the byte order: read the right way round it is small. It is
  // compared unsigned: a count is never negative, while a big-endian count whose low byte is
  // 0x80 or more reads little-endian as a negative number.
  int32_t count;
  std::memcpy(&count, first, 4);
  const uint32_t as_little = uint32_t{first[0]} | uint32_t{first[1]} << 8 |
                             uint32_t{first[2]} << 16 | uint32_t{first[3]} << 24;
  const bool file_little = as_little < kSwappedFirstWord;
  swap_ = file_little != (std::endian::native == std::endian::little);
  if (swap_) count = ByteSwap32(count);
  auto root = std::make_unique<NodeTab>();
  if (!ReadTable(root.get(), count, 0) || !AtEnd()) return nullptr;
  return root.release();
}

bool TreeReader::ReadTable(NodeTab* table, int32_t count, int depth) {
  if (count < 0) return Fail(kNegative);
  if (count > Remaining() / 4) return Fail(kBeyondEnd);  // every slot takes at least its kind
  // Slots, too, are made as their kinds arrive: doubling beyond a first batch.
  if (!table->GrowTo(std::min(count, kEagerSlots))) return Fail(kNoMemory);
  for (int32_t i = 0; i < count; ++i) {
    if (i == table->Count() &&
        !table->GrowTo(static_cast<int32_t>(std::min<int64_t>(count, 2 * i))))
      return Fail(kNoMemory);
    int32_t kind;
    if (!ReadInt(&kind)) return false;
    if (kind == DT_NUL) continue;
    NodeHdr* node = ReadNode(kind, depth);
    if (!node) return false;
    table->Slots()[i] = node;
  }
  return true;
}

NodeHdr* TreeReader::ReadNode(int32_t kind, int depth) {
  if (kind < 0 || kind > kTreeFileMaxType) {
    Fail(kBadType);
    return nullptr;
  }
  if (kind == DT_LIS) return ReadList();
  if (kind != DT_NOD) return ReadDatum(kind);
  if (depth + 1 > kTreeFileMaxDepth) {
    Fail(kTooDeep);
    return nullptr;
  }
  auto table = std::make_unique<NodeTab>();
  int32_t count;
  if (!ReadInt(&count) || !ReadTable(table.get(), count, depth + 1)) return nullptr;
  return table.release();
}

Datum* TreeReader::ReadDatum(DatumType type) {
  int32_t size;
  if (!ReadInt(&size)) return nullptr;
  if (size < 0) {
    Fail(kNegative);
    return nullptr;
  }
  if (size > Remaining()) {
    Fail(kBeyondEnd);
    return nullptr;
  }
  auto datum = std::make_unique<Datum>(type, 0);
  for (int64_t have = 0; have < size;) {
    const int64_t next = NextStep(have, size, 1);
    datum->Resize(static_cast<int32_t>(next));
    if (!ReadBytes(datum->Payload() + have, next - have)) return nullptr;
    have = next;
  }
  const int32_t len = CheckPayloadLength(type, size);
  if (len < 0) {
    Fail(kWrongSize);
    return nullptr;
  }
  if (len != size) {
    std::vector<uint8_t> upgraded(len);
    UpgradePayload(type, datum->Payload(), size, upgraded.data(), len);
    datum->Resize(len);
    std::memcpy(datum->Payload(), upgraded.data(), len);
  }
  if (swap_) SwapPayload(type, datum->Payload(), len);
  return datum.release();
}

ListHdr* TreeReader::ReadList() {
  int32_t type, len, count;
  if (!ReadInt(&type) || !ReadInt(&len) || !ReadInt(&count)) return nullptr;
  if (type < 0 || type > kTreeFileMaxType) {
    Fail(kBadType);
    return nullptr;
  }
  if (len < 0 || count < 0) {
    Fail(kNegative);
    return nullptr;
  }
  if (len == 0 && count > 0) {  // any number of nothing
    Fail(kBadLength);
    return nullptr;
  }
  if (len > Remaining() || (len > 0 && count > (Remaining() - len) / len)) {
    Fail(kBeyondEnd);
    return nullptr;
  }
  std::vector<uint8_t> def;
  while (static_cast<int64_t>(def.size()) < len) {
    const int64_t have = static_cast<int64_t>(def.size());
    def.resize(static_cast<size_t>(NextStep(have, len, 1)));
    if (!ReadBytes(def.data() + have, static_cast<int64_t>(def.size()) - have)) return nullptr;
  }
  // Older files stored Point lists as lists of 16-byte "vectors".
  if (type == DT_VECTOR && len == 16) type = DT_POINT;
  const int32_t new_len = CheckPayloadLength(type, len);
  if (new_len < 0) {
    Fail(kWrongSize);
    return nullptr;
  }
  // Upgrades grow elements by a few bytes; one that would multiply a large list (a CoarseCoef
  // list of tiny elements, each to become 168 zero bytes) is damage, not an older file.
  if (int64_t{count} * new_len > std::max(2 * int64_t{count} * len, kEagerBytes)) {
    Fail(kBadLength);
    return nullptr;
  }
  if (new_len != len) {
    std::vector<uint8_t> upgraded(new_len);
    UpgradePayload(type, def.data(), len, upgraded.data(), new_len);
    def.swap(upgraded);
  }
  if (swap_) SwapPayload(type, def.data(), new_len);
  auto list = std::make_unique<ListHdr>(type, def.data(), new_len);
  const bool ok = new_len == len ? ReadElements(list.get(), count)
                                 : ReadUpgradedElements(list.get(), len, count);
  return ok ? list.release() : nullptr;
}

// The elements go straight into the list's storage, which grows as they arrive.
bool TreeReader::ReadElements(ListHdr* list, int32_t count) {
  const int64_t len = list->Elem_Len();
  const DatumType type = list->Elem_Type();
  for (int32_t have = 0; have < count;) {
    const auto next = static_cast<int32_t>(NextStep(have, count, len));
    if (!list->ResizeRaw(next)) return Fail(kNoMemory);
    uint8_t* at = list->Data() + have * len;
    if (!ReadBytes(at, (next - have) * len)) return false;
    if (swap_)
      for (int32_t i = have; i < next; ++i, at += len) SwapPayload(type, at, len);
    have = next;
  }
  return true;
}

// Elements of an older size are read a block at a time and each is upgraded into the list.
bool TreeReader::ReadUpgradedElements(ListHdr* list, int32_t old_len, int32_t count) {
  const int64_t len = list->Elem_Len();
  const DatumType type = list->Elem_Type();
  // Elements whose upgrade keeps nothing of them are passed over unread.
  const bool keeps_bytes = UpgradeKeepsPayload(type, old_len);
  std::vector<uint8_t> block;
  const int32_t per_block = std::max(1, kUpgradeBlock / std::max(old_len, 1));
  if (keeps_bytes) block.resize(static_cast<size_t>(per_block) * old_len);
  for (int32_t have = 0; have < count;) {
    const int32_t n = std::min(per_block, count - have);
    if (list->Count() < have + n &&
        !list->ResizeRaw(
            static_cast<int32_t>(std::max<int64_t>(have + n, NextStep(have, count, len)))))
      return Fail(kNoMemory);
    uint8_t* at = list->Data() + have * len;
    if (!keeps_bytes) {
      if (!Skip(int64_t{n} * old_len)) return false;
      for (int32_t i = 0; i < n; ++i) std::memset(at + i * len, 0, len);
    } else {
      if (!ReadBytes(block.data(), int64_t{n} * old_len)) return false;
      for (int32_t i = 0; i < n; ++i, at += len) {
        UpgradePayload(type, block.data() + int64_t{i} * old_len, old_len, at,
                       static_cast<int32_t>(len));
        if (swap_) SwapPayload(type, at, len);
      }
    }
    have += n;
  }
  return true;
}

}  // namespace

NodeTab* ReadTreeFd(int fd) {
  SetTreeFileErrorText("");
  // What the file can hold at most: its own size when plain, the most deflate can expand it
  // to when compressed; unknown (no bound) for anything but a regular file.
  int64_t limit = std::numeric_limits<int64_t>::max();
  const off_t start = lseek(fd, 0, SEEK_CUR);
  struct stat st;
  if (start >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const int64_t size = std::max<int64_t>(0, st.st_size - start);
    uint8_t magic[2] = {0, 0};
    const bool gzip = pread(fd, magic, 2, start) == 2 && magic[0] == 0x1f && magic[1] == 0x8b;
    if (!gzip)
      limit = size;
    else if (size < limit / (2 * kMaxInflateRatio))
      limit = size * kMaxInflateRatio + 1024;
  }
  InflateSource source(fd);
  TreeReader reader(&source, limit);
  NodeTab* root = reader.ReadRoot();
  if (!root) SetTreeFileErrorText(reader.error());
  return root;
}

NodeTab* ReadTreeFile(const char* path) {
  SetTreeFileErrorText("");
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(TreeFileRetryDelayMs()));
    fd = open(path, O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) {
    SetTreeFileErrorText(kOpenFailed);
    return nullptr;
  }
  NodeTab* root = ReadTreeFd(fd);
  close(fd);
  return root;
}

}  // namespace molt
