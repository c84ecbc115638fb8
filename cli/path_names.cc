/*
 * Converts names to paths and back through UTF-8 strings, and follows links to find where a write
 * would land. Failed conversions give empty results rather than exceptions.
 */
#include "cli/path_names.h"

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

std::filesystem::path WhereWritten(const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path path = fs::absolute(PathOf(name), error);
  if (error) return PathOf(name);
  // As the system follows links: a few dozen at most.
  for (int links = 0; links < 40; ++links) {
    const fs::path resolved = fs::weakly_canonical(path, error);
    // Also ends a loop of links, which cannot be resolved.
    if (error) return path.lexically_normal();
    // Only a link whose target is missing is left standing.
    if (!fs::is_symlink(fs::symlink_status(resolved, error))) return resolved;
    const fs::path target = fs::read_symlink(resolved, error);
    if (error) return resolved;
    // A relative target counts from the link's folder: /a/link to ../b/x gives /a/../b/x, which
    // the next round resolves. An absolute target replaces the folder.
    path = resolved.parent_path() / target;
  }
  return path.lexically_normal();
}

}  // namespace tessellog::cli
