// File names as std::filesystem paths, for the converter's checks of names
// and folders.
#pragma once

#include <filesystem>
#include <string>

namespace tessellog::cli {

// A file name as the converter holds it (the engine's names: UTF-8 on
// Windows, the system's bytes elsewhere) as a std::filesystem path, and
// back. The char forms of std::filesystem would take the name in Windows'
// ANSI code page instead. A name that is not UTF-8 on Windows, which names
// no file there, becomes the empty path.
std::filesystem::path PathOf(const std::string& name);
std::string NameOf(const std::filesystem::path& path);

}  // namespace tessellog::cli
