/*
 * Decides whether a shot's reader gets a BAFFReader disk cache, and keeps the cache folder within
 * its budget. WrapInDiskCache probes frame 0 for the pixel layout and estimates the file size from
 * it. It checks that size against the shot and disk limits and has MakeDiskCacheRoom delete older
 * cache files. It then attaches to the shot's existing .baff file or creates one. Joined paths use
 * backslashes and pass through NativePath before every file call.
 */
#include "mediaio/baff/disk_cache.h"

#include <dirent.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/file_utils.h"
#include "imaging/readers/disk_cache_seam.h"
#include "mediaio/baff/baff_reader.h"
#include "scene/pref_globals.h"
#include "scene/pref_store.h"

namespace molt {

namespace {

constexpr double kGb = 1073741824.0;

std::string JoinFolder(const StringBuf& folder, const char* name) {
  std::string path = folder.Text();
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '\\';
  return path + name;
}

// The cache files are named for Windows paths; on this system a backslash in the joined path
// is a folder separator as well.
std::string NativePath(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

}  // namespace

DiskCacheSettings DiskCacheSettings::FromPrefs() {
  DiskCacheSettings s;
  s.folder = PrefText(9);
  s.min_shot_gb = PrefDouble(192);
  s.max_shot_gb = PrefDouble(193);
  s.max_disk_gb = PrefDouble(194);
  s.eight_bit = Cached().disk_cache_8bit.load() != 0;
  return s;
}

// The base name starts after the last slash or backslash, or after a colon in the second
// character, so "D:plate.mov" gives "plate.mov".
StringBuf DiskCachePath(const StringBuf& folder, const char* footage_name) {
  const char* name = footage_name;
  for (const char* p = footage_name; *p; ++p)
    if (*p == '/' || *p == '\\' || (p == footage_name + 1 && *p == ':')) name = p + 1;
  std::string base = name;
  // An extension is stripped unless it is all digits: "plate.mov" gives "plate" and "plate.0001"
  // stays whole. A trailing dot, as in "plate.", is still stripped because the extension is empty.
  if (size_t dot = base.rfind('.'); dot != std::string::npos) {
    bool digits = true;
    for (size_t i = dot + 1; i < base.size(); ++i) digits &= base[i] >= '0' && base[i] <= '9';
    if (!digits || dot + 1 == base.size()) base.resize(dot);
  }
  return StringBuf(JoinFolder(folder, (base + ".baff").c_str()).c_str());
}

bool MakeDiskCacheRoom(const StringBuf& folder, double budget_gb, const StringBuf& keep) {
  struct Candidate {
    std::string path;
    uint64_t time;
    double gb;
    bool in_use;  // open in a reader here: counted, never deleted
  };
  std::vector<Candidate> files;
  double sum = 0;
  // A folder that cannot be opened leaves sum at 0, so the result is true for any budget of 0 or
  // more.
  if (DIR* dir = opendir(NativePath(folder.Text()).c_str())) {
    while (dirent* entry = readdir(dir)) {
      size_t len = std::strlen(entry->d_name);
      if (len < 5 || std::strcmp(entry->d_name + len - 5, ".baff") != 0) continue;
      std::string path = JoinFolder(folder, entry->d_name);
      std::string native = NativePath(path);
      if (native == NativePath(keep.Text())) continue;
      Candidate c{path, 0, 0, BaffFileInUse(native.c_str())};
      // A file whose write time cannot be read is neither counted nor deleted.
      if (!GetFileWriteTime(native.c_str(), &c.time)) continue;
      c.gb = GetFileSize64(native.c_str()) / kGb;
      sum += c.gb;
      files.push_back(c);
    }
    closedir(dir);
  }
  // In-use files leave the list only after their sizes are summed, so they still take up part of
  // the budget.
  std::erase_if(files, [&](const Candidate& c) { return c.in_use; });
  while (sum > budget_gb && !files.empty()) {
    size_t oldest = 0;
    for (size_t i = 1; i < files.size(); ++i)
      if (files[i].time < files[oldest].time) oldest = i;
    // A file that fails to delete still leaves the list, so the loop ends, but its size stays in
    // the sum.
    if (unlink(NativePath(files[oldest].path).c_str()) == 0) sum -= files[oldest].gb;
    files.erase(files.begin() + static_cast<long>(oldest));
  }
  return sum <= budget_gb;
}

Reader* WrapInDiskCache(Reader* source, const StringBuf& footage_name, const DiskCacheSettings& s) {
  if (!source || footage_name.Empty() || s.folder.Empty() || source->FrameCount() <= 0) return source;
  if (dynamic_cast<BAFFReader*>(source)) return source;
  // The layout of frame 0 stands for every frame; eight_bit picks the depth requested for this
  // probe.
  const FrameReadParams probe_params = {1, s.eight_bit ? 0 : -1, 0};
  ImgBuffer* probe = source->ReadFrame(0, probe_params);
  if (!probe) return source;
  PixelAccess layout{};
  const bool usable = probe->GetPixelAccess(&layout, nullptr, nullptr) != 0;
  probe->Release();
  if (!usable) return source;
  const int32_t frames = source->FrameCount();
  // Each frame takes its pixel plane and its optional alpha plane, each rounded by RoundPage; the
  // header adds 4096 bytes plus one byte per frame, also rounded.
  const int64_t pixels = RoundPage(int64_t{layout.rowStride} * layout.height);
  const int64_t alpha = RoundPage(layout.hasAlpha ? int64_t{layout.height} * layout.alphaStride : 0);
  const double gb = (static_cast<double>(pixels + alpha) * frames + RoundPage(4096 + int64_t{frames})) / kGb;
  // The negated test also refuses a shot as large as the whole disk budget, and a NaN estimate.
  if (gb < s.min_shot_gb || gb > s.max_shot_gb || !(gb < s.max_disk_gb)) return source;
  const StringBuf path = DiskCachePath(s.folder, footage_name.Text());
  const StringBuf native(NativePath(path.Text()).c_str());
  // Room is made for what is left of the budget after this shot; the shot's own file is kept out
  // of both the count and the deletions.
  if (!MakeDiskCacheRoom(s.folder, s.max_disk_gb - gb, path)) return source;
  // An existing file that fails to open is left alone. One that opens but cannot attach is deleted
  // and rebuilt, unless a reader has it open or the unlink fails.
  if (std::FILE* existing = std::fopen(native.Text(), "rb")) {
    std::fclose(existing);
    auto* cache = new BAFFReader;
    StringBuf open_path = native;
    if (!cache->Open(open_path)) {
      delete cache;
      return source;
    }
    if (cache->Attach(footage_name, source, layout, frames)) return cache;
    delete cache;
    if (BaffFileInUse(native.Text()) || unlink(native.Text()) != 0) return source;
  }
  auto* cache = new BAFFReader;
  if (cache->Create(footage_name, native, source, layout, frames)) return cache;
  // The source goes back to the caller, so it is detached from the cache before the cache is
  // deleted.
  cache->ReleaseSource();
  delete cache;
  return source;
}

namespace {

Reader* Wrap(Reader* source, const StringBuf& footage_name) {
  return WrapInDiskCache(source, footage_name, DiskCacheSettings::FromPrefs());
}
const BAFFReader* AsCache(const Reader& r) { return dynamic_cast<const BAFFReader*>(&r); }
int32_t FlagCount(const Reader& r) { return AsCache(r) ? AsCache(r)->PresentCount() : 0; }
bool Flag(const Reader& r, int32_t frame) { return AsCache(r) && AsCache(r)->Present(frame); }
int64_t Bytes(const Reader& r) { return AsCache(r) ? AsCache(r)->FileBytes() : 0; }
void Forget(Reader& r) {
  if (auto* cache = dynamic_cast<BAFFReader*>(&r)) cache->ForgetFrames();
}

const DiskCacheServices kServices = {Wrap, FlagCount, Flag, Bytes, Forget};

}  // namespace

void InstallDiskCacheServices() { SetDiskCacheServices(&kServices); }

}  // namespace molt
