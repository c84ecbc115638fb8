// A fresh folder for one test's files.
#pragma once

#include <filesystem>
#include <string>

namespace tessellog::testing {

// Made in the system's temporary folder when constructed; removed with
// everything in it when destroyed, also where a test took permissions away.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  // The full name of `name` inside the folder.
  std::string Path(const std::string& name) const {
    return (std::filesystem::path(path_) / name).string();
  }

 private:
  std::string path_;
};

}  // namespace tessellog::testing
