// Windows only: names between the program's UTF-8 and the system's UTF-16.
#pragma once

#include <string>

namespace tessellog::platform {

// The UTF-16 form of a UTF-8 name; false for text that is not UTF-8 or
// holds a zero character, neither of which names a file.
bool WideName(const std::string& name, std::wstring& wide);

// The UTF-8 form of a name the system gave; false for one that is not
// valid UTF-16.
bool Utf8Name(const std::wstring& wide, std::string& name);

}  // namespace tessellog::platform
