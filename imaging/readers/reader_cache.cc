// The idle-reader cache and the factory seam; see reader_cache.h.
#include "imaging/readers/reader_cache.h"

#include <atomic>
#include <mutex>

#include "foundation/tab.h"
#include "imaging/readers/placeholder_readers.h"

namespace molt {

namespace {

// At most this many readers wait in the cache.
constexpr int32_t kIdleReaders = 3;

// The cache's lock and table. Destroying a reader runs footage code (closing files, stopping
// servers), so that happens outside the lock wherever the order of events allows.
struct IdleCache {
  std::mutex lock;
  Tab<Reader*> readers;
};

IdleCache& Cache() {
  static IdleCache* cache = new IdleCache;  // readers may be given back during exit
  return *cache;
}

// Only its address matters: the mark of readers that came through AcquireReader.
char g_client_mark;

std::atomic<ReaderFactory> g_factory{nullptr};

}  // namespace

void* ReaderCacheClient() { return &g_client_mark; }

Reader* AcquireReader(StringBuf& name) {
  if (name.Empty()) return new NullReader;
  IdleCache& cache = Cache();
  Reader* stale = nullptr;
  {
    std::lock_guard<std::mutex> hold(cache.lock);
    for (int32_t i = 0; i < cache.readers.Count(); ++i) {
      Reader* reader = cache.readers[i];
      if (!reader->IsSameFile(name)) continue;
      cache.readers.Remove(i);
      if (reader->IsUnchangedOnDisk()) return reader;
      stale = reader;
      break;
    }
  }
  delete stale;
  Reader* reader = OpenReaderForFile(name);
  reader->SetName(name);
  reader->SetClient(ReaderCacheClient());
  return reader;
}

void ReleaseReader(Reader* reader) {
  if (!reader) return;
  if (!reader->IsUnchangedOnDisk()) {
    delete reader;
    return;
  }
  StringBuf name;
  reader->GetName(&name);
  IdleCache& cache = Cache();
  std::lock_guard<std::mutex> hold(cache.lock);
  for (int32_t i = 0; i < cache.readers.Count(); ++i) {
    if (cache.readers[i]->IsSameFile(name)) {
      delete cache.readers[i];
      cache.readers.Remove(i);
      break;
    }
  }
  if (cache.readers.Count() >= kIdleReaders) {
    delete cache.readers[cache.readers.Count() - 1];
    cache.readers.Remove(cache.readers.Count() - 1);
  }
  cache.readers.Insert(0, reader);
}

void FlushIdleReaders() {
  IdleCache& cache = Cache();
  std::lock_guard<std::mutex> hold(cache.lock);
  for (Reader* reader : cache.readers) delete reader;
  cache.readers.Clear();
}

int32_t IdleReaderCount() {
  IdleCache& cache = Cache();
  std::lock_guard<std::mutex> hold(cache.lock);
  return cache.readers.Count();
}

Reader* IdleReaderAt(int32_t index) {
  IdleCache& cache = Cache();
  std::lock_guard<std::mutex> hold(cache.lock);
  return index >= 0 && index < cache.readers.Count() ? cache.readers[index] : nullptr;
}

ReaderFactory SetReaderFactory(ReaderFactory factory) { return g_factory.exchange(factory); }

Reader* OpenReaderForFile(StringBuf& name) {
  if (ReaderFactory factory = g_factory.load()) {
    if (Reader* reader = factory(name)) return reader;
  }
  return OpenPlaceholderReader(name);
}

Reader* OpenPlaceholderReader(StringBuf& name) {
  if (IsEmptyShotName(name.Text())) {
    // The whole text after the folder, dots included, so that a fractional aspect or rate in
    // the name survives.
    StringBuf drive, folder, file_part;
    name.SplitPath(&drive, &folder, nullptr, nullptr);
    file_part.AssignMid(name, drive.Length() + folder.Length(), -1);
    auto* empty = new EmptyReader;
    if (empty->Open(file_part)) return empty;
    delete empty;
  }
  StringBuf unused(name);
  auto* null_reader = new NullReader;
  null_reader->Open(unused);
  return null_reader;
}

}  // namespace molt
