// A temporary folder for tests that write files, removed with everything in it afterwards.
#pragma once

#include <sys/stat.h>
#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace molt {

class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/molt_imaging_XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

  // Writes the bytes into the file, replacing it.
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::string file = File(name);
    FILE* f = fopen(file.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return file;
  }
  // Sets the file's modification time to `seconds` after the epoch.
  static void SetTime(const std::string& file, long seconds) {
    struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
    utimes(file.c_str(), times);
  }

 private:
  std::string path_;
};

}  // namespace molt
