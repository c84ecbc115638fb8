// What a program asks the file system about a name a user gave it. Names
// are UTF-8 on Windows, the system's bytes elsewhere.
#pragma once

#include <string>

namespace tessellog::platform {

// The name as an absolute one, so that it still names the same file when
// the program is next started from another folder. Relative names are taken
// from the current folder, with "." parts and doubled separators dropped;
// ".." parts stay, as only the file system knows where they lead (Windows
// takes them back by the name, as its own programs do). An empty
// name, an absolute one, or any name while the current folder is unknown
// stays as it is.
std::string AbsoluteName(const std::string& name);

// The name names a regular file (after following links). A folder, a FIFO,
// a socket or a device is none: reading one may wait for a writer or never
// end.
bool IsRegularFile(const std::string& name);

// The name names an entry of any kind (after following links).
bool Exists(const std::string& name);

// The name names a folder (after following links).
bool IsFolder(const std::string& name);

}  // namespace tessellog::platform
