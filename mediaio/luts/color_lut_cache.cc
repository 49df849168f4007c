/*
 * Keeps a process-wide list of loaded colour tables, sorted by key and guarded by one mutex.
 * Acquire finds a table by name or loads it, AddFile and Reload replace single entries, and Rescan
 * rebuilds the list from a file listing, reusing tables whose files are unchanged. The cache holds
 * one reference per listed table and each Acquire gives the caller another, so a replaced table
 * lives on until its last user releases it. Refused files are remembered with their write time and
 * skipped until that time changes, and warnings gathered under the lock are shown after it is
 * released.
 */
#include "mediaio/luts/color_lut_cache.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "foundation/check.h"
#include "foundation/error_log.h"
#include "foundation/file_utils.h"
#include "foundation/ui_services.h"
#include "imaging/requests/request_tables.h"
#include "mediaio/luts/lut_readers.h"

namespace molt {

namespace {

// A file whose contents were refused, and its last-write time then.
struct DamagedFile {
  StringBuf path;
  uint64_t time;
};

bool KeyLess(const ColorLut* a, const ColorLut* b) {
  return std::strcmp(a->key.Text(), b->key.Text()) < 0;  // bytes as unsigned
}

}  // namespace

struct ColorLutCache::Impl {
  mutable std::mutex lock;
  std::vector<ColorLut*> tables;  // sorted by key
  std::vector<DamagedFile> damaged;
  // Warnings collected under the lock, shown when it is released.
  std::vector<StringBuf> pending;

  // lower_bound needs tables sorted by the same strcmp order, which Sort restores after every
  // insertion. The result is -1 when no key matches exactly.
  int32_t Find(const char* key) const {
    auto it = std::lower_bound(tables.begin(), tables.end(), key, [](const ColorLut* t, const char* k) {
      return std::strcmp(t->key.Text(), k) < 0;
    });
    if (it == tables.end() || std::strcmp((*it)->key.Text(), key) != 0) return -1;
    return static_cast<int32_t>(it - tables.begin());
  }

  void Sort() { std::stable_sort(tables.begin(), tables.end(), KeyLess); }

  bool KnownDamaged(const char* path) const {
    uint64_t time = 0;
    // A file whose write time cannot be read counts as not damaged, so it is tried again.
    if (!GetFileWriteTime(path, &time)) return false;
    for (const DamagedFile& d : damaged)
      if (d.time == time && !std::strcmp(d.path.Text(), path)) return true;
    return false;
  }

  // Loads a file unless it is known to be damaged; a new refusal is remembered and its
  // warning queued.
  ColorLut* Load(const char* path, bool key_from_path) {
    if (KnownDamaged(path)) return nullptr;
    StringBuf error;
    ColorLut* table = LoadColorLut(path, key_from_path, &error);
    // Only a refusal with an error text is remembered; a null table with no text leaves no record
    // and no warning. An older record for the same path is replaced rather than added to.
    if (!table && !error.Empty()) {
      uint64_t time = 0;
      GetFileWriteTime(path, &time);
      std::erase_if(damaged, [&](const DamagedFile& d) { return !std::strcmp(d.path.Text(), path); });
      damaged.push_back({StringBuf(path), time});
      pending.push_back(error);
    }
    return table;
  }
};

ColorLutCache& ColorLutCache::Instance() {
  static ColorLutCache* cache = new ColorLutCache;  // lives until the program ends
  return *cache;
}

ColorLutCache::Impl& ColorLutCache::impl() const {
  // Function-static, so every ColorLutCache object shares this one state and lock.
  static Impl* state = new Impl;
  return *state;
}

namespace {

// Shows the warnings a cache operation collected, after its lock was released. A frame
// request made on a worker thread may not open a box there: its warning goes to the error log
// and the status line.
void ShowPending(std::vector<StringBuf>& pending) {
  for (const StringBuf& text : pending) {
    if (ThreadMayShowDialogs()) Ui().ShowMessage(text.Text(), "Moltrave", kMbOk | kMbIconWarning);
    else PostError(text.Text());
  }
}

}  // namespace

ColorLut* ColorLutCache::Acquire(const StringBuf& name) {
  // An empty name returns null without taking the lock.
  if (name.Empty()) return nullptr;
  std::vector<StringBuf> warnings;
  ColorLut* result = nullptr;
  {
    Impl& s = impl();
    std::lock_guard<std::mutex> hold(s.lock);
    int32_t at = s.Find(name.Text());
    if (at >= 0) {
      result = s.tables[at];
      // A found table gains one reference, the caller's.
      result->AddRef();
    } else if ((result = s.Load(name.Text(), true))) {
      result->AddRef();  // the cache's
      result->AddRef();  // the caller's
      s.tables.push_back(result);
      s.Sort();
    }
    // Swapped out under the lock and shown after it is dropped, so a message box never keeps other
    // threads waiting on the cache.
    warnings.swap(s.pending);
  }
  ShowPending(warnings);
  return result;
}

void ColorLutCache::AddFile(const char* path) {
  std::vector<StringBuf> warnings;
  {
    Impl& s = impl();
    std::lock_guard<std::mutex> hold(s.lock);
    if (ColorLut* table = s.Load(path, true)) {
      // The key becomes the path, so a later Acquire by that path finds this table.
      table->key.AssignText(path);
      // Only the cache's reference is added; AddFile hands nothing to a caller.
      table->AddRef();
      int32_t at = s.Find(table->key.Text());
      if (at >= 0) {
        // This drops only the cache's reference; a user still holding the old table keeps it
        // alive.
        ColorLut::Release(s.tables[at]);
        s.tables[at] = table;
      } else {
        s.tables.push_back(table);
        s.Sort();
      }
    }
    warnings.swap(s.pending);
  }
  ShowPending(warnings);
}

void ColorLutCache::Reload(int32_t index) {
  std::vector<StringBuf> warnings;
  {
    Impl& s = impl();
    std::lock_guard<std::mutex> hold(s.lock);
    if (index >= 0 && index < static_cast<int32_t>(s.tables.size())) {
      ColorLut* old = s.tables[index];
      // A reload is asked for on purpose: read the file even when it was refused before.
      std::erase_if(s.damaged, [&](const DamagedFile& d) { return d.path == old->path; });
      // The key came from the path when the two are equal, and that choice is kept for the reload.
      ColorLut* table = s.Load(old->path.Text(), old->key == old->path);
      if (table) {
        table->AddRef();
        s.tables[index] = table;
      } else {
        // A failed reload removes the entry rather than keeping the old table.
        s.tables.erase(s.tables.begin() + index);
      }
      ColorLut::Release(old);
      // The reloaded table's key may differ, so the order is restored.
      s.Sort();
    }
    warnings.swap(s.pending);
  }
  ShowPending(warnings);
}

void ColorLutCache::Rescan(const std::vector<ColorMapFile>& files) {
  std::vector<StringBuf> warnings;
  {
    Impl& s = impl();
    std::lock_guard<std::mutex> hold(s.lock);
    std::vector<ColorLut*> fresh;
    for (const ColorMapFile& file : files) {
      ColorLut* kept = nullptr;
      // Only the first table with that name is compared; it is reused when the file's write time
      // still equals its fileTime.
      for (ColorLut* old : s.tables) {
        if (!(old->key == file.name)) continue;
        uint64_t time = 0;
        if (GetFileWriteTime(file.path.Text(), &time) && time == old->fileTime) kept = old;
        break;
      }
      if (kept) {
        // This is the new list's reference; the old list's one is released below, so a kept
        // table's count ends where it began.
        kept->AddRef();
        fresh.push_back(kept);
      } else if (ColorLut* table = s.Load(file.path.Text(), false)) {
        table->AddRef();
        fresh.push_back(table);
      }
    }
    std::stable_sort(fresh.begin(), fresh.end(), KeyLess);
    // Tables whose names are not in files lose the cache's reference here and drop out.
    for (ColorLut* old : s.tables) ColorLut::Release(old);
    s.tables.swap(fresh);
    warnings.swap(s.pending);
  }
  ShowPending(warnings);
}

std::vector<StringBuf> ColorLutCache::Keys() const {
  Impl& s = impl();
  std::lock_guard<std::mutex> hold(s.lock);
  std::vector<StringBuf> keys;
  for (const ColorLut* t : s.tables) keys.push_back(t->key);
  return keys;
}

int32_t ColorLutCache::Count() const {
  Impl& s = impl();
  std::lock_guard<std::mutex> hold(s.lock);
  return static_cast<int32_t>(s.tables.size());
}

void ColorLutCache::Clear() {
  Impl& s = impl();
  std::lock_guard<std::mutex> hold(s.lock);
  for (ColorLut* t : s.tables) ColorLut::Release(t);
  s.tables.clear();
  // Forgetting refusals lets every file be read again.
  s.damaged.clear();
  s.pending.clear();
}

namespace {

// The table returned carries the caller's reference, which ReleaseTable drops.
void* AcquireTable(const StringBuf& name) { return ColorLutCache::Instance().Acquire(name); }
void AddTableRef(void* table) { static_cast<ColorLut*>(table)->AddRef(); }
void ReleaseTable(void* table) { ColorLut::Release(static_cast<ColorLut*>(table)); }

void Apply16(const void* table, const uint16_t* src, uint16_t* dst, int32_t count) {
  static_cast<const ColorLut*>(table)->Apply16(src, dst, count);
}
void ApplyFloat(const void* table, const float* src, float* dst, int32_t count) {
  static_cast<const ColorLut*>(table)->ApplyFloat(src, dst, count);
}

const ColorTableServices kServices = {AcquireTable, AddTableRef, ReleaseTable, Apply16, ApplyFloat};

}  // namespace

void InstallColorLutServices() { SetColorTableServices(&kServices); }

}  // namespace molt
