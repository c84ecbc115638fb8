#include "path_names.h"

#include <exception>

namespace tessellog::cli {

std::filesystem::path PathOf(const std::string& name) {
  try {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
  } catch (const std::exception&) {
    return {};
  }
}

std::string NameOf(const std::filesystem::path& path) {
  try {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace tessellog::cli
