/*
 * Cuts file names at their last separator or dot, purely as text, without touching the disk.
 */
#include "engine/file_names.h"

namespace tessellog {

std::string FolderPart(std::string_view name) {
  const std::size_t last = name.find_last_of("/\\:");
  return last == std::string_view::npos ? std::string() : std::string(name.substr(0, last + 1));
}

std::string WithTxtExtension(std::string_view name) {
  const std::size_t last = name.find_last_of("./\\:");
  // A dot in a folder name stays: "a.b/log" becomes "a.b/log.txt".
  if (last != std::string_view::npos && name[last] == '.') name = name.substr(0, last);
  return std::string(name) + ".txt";
}

}  // namespace tessellog
