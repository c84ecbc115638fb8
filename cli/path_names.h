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

// Where opening `name` for writing lands: its absolute path with every link
// resolved, also a last link whose target does not exist yet (writing
// through it creates the target). The name made absolute when even that
// cannot be told.
std::filesystem::path WhereWritten(const std::string& name);

}  // namespace tessellog::cli
