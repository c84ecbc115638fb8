/*
 * Makes a new folder of its own below the system's temporary folder and removes it with its
 * contents when the object goes.
 */
#include "test_support/scratch_folder.h"

#ifdef _WIN32
#include "common/windows_api.h"
#else
#include <stdlib.h>
#endif

#include <filesystem>
#include <stdexcept>
#include <string>

namespace tessellog::testing {

ScratchFolder::ScratchFolder() {
#ifdef _WIN32
  // No mkdtemp: a name that is taken is tried again with the next one.
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (unsigned long attempt = GetTickCount();; ++attempt) {
    const std::filesystem::path folder =
        base /
        ("tessellog-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt));
    // Returns false when the folder already exists, which leads to the next number; other failures
    // throw.
    if (std::filesystem::create_directory(folder)) {
      path_ = folder.string();
      break;
    }
  }
#else
  // mkdtemp replaces the X's in place, so the string must be writable and afterwards holds the
  // real name.
  std::string pattern = (std::filesystem::temp_directory_path() / "tessellog-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
#endif
}

ScratchFolder::~ScratchFolder() {
  namespace fs = std::filesystem;
  // The overloads taking an error code keep the destructor from throwing over a file system error.
  std::error_code error;
  // Tests take permissions away; give them back so everything can go.
  for (auto it = fs::recursive_directory_iterator(
           path_, fs::directory_options::skip_permission_denied, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    // Changing permissions follows links and could reach a target outside the folder. A folder is
    // visited before its contents, so the rights given here let the walk enter it.
    if (!it->is_symlink(error)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
  }
  // The walk yields only what lies below path_, not the folder itself.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
  fs::remove_all(path_, error);
}

}  // namespace tessellog::testing
