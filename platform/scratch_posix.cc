/*
 * Creates an empty, uniquely named .xlsx file in the temporary folder, or in the current one if
 * that is unknown, and hands back its name.
 */
#include "platform/scratch.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/system_error.h"

namespace tessellog::platform {
namespace {

ScratchPlace TryScratch() {
  namespace fs = std::filesystem;
  ScratchPlace place;
  std::error_code error;
  const fs::path folder = fs::temp_directory_path(error);
  place.folder = error ? fs::path(".").string() : folder.string();
  std::string name = (fs::path(place.folder) / "tessellog-XXXXXX.xlsx").string();
  // The 5 is the length of ".xlsx", which follows the X's that mkstemps replaces.
  const int fd = ::mkstemps(name.data(), 5);
  if (fd < 0) return place;
  ::close(fd);
  place.name = name;
  return place;
}

}  // namespace

ScratchPlace MakeScratch() {
  // Cleared so that an older error is not reported.
  errno = 0;
  ScratchPlace place = TryScratch();
  if (place.name.empty()) place.error = errno != 0 ? errno : IoErrorNumber();
  return place;
}

}  // namespace tessellog::platform
