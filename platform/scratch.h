// A place for a library that opens its own files by narrow names (the C
// library's fopen and open) and keeps temporary files beside them.
#pragma once

#include <string>

namespace tessellog::platform {

// A new file for such a library to write (on Windows a new name only), in
// the system's folder for temporary files, which takes the library's own
// temporary files too. Both are named as the C library's narrow calls take
// names: on Windows in the ANSI code page, not UTF-8, a folder with a
// character beyond it by its short name.
struct ScratchPlace {
  std::string folder;
  std::string name;  // empty when no file could be made
  int error = 0;     // then the system's error number
};
ScratchPlace MakeScratch();

}  // namespace tessellog::platform
