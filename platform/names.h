// What a program asks the file system about a name a user gave it, and the
// one change it makes by name. Names are UTF-8 on Windows, the system's
// bytes elsewhere.
#pragma once

#include <optional>
#include <string>

#include "platform/file.h"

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

// The identity of the existing file or folder that `name` leads to
// (through links); nothing when there is none.
std::optional<FileIdentity> IdentityOfName(const std::string& name);

// True when names in the existing folder `folder` that differ in case only
// name one file (FAT, exFAT, NTFS, case-folding ext4 folders; every folder
// on Windows). False where case counts, and for a folder that cannot be
// looked into.
bool FoldsCase(const std::string& folder);

// `name` with each character in upper case, by the system's own character
// tables and whatever the user's language: two names that a case-folding
// folder takes for one come out equal (some that it keeps apart may too).
std::string CaseFolded(const std::string& name);

// Puts the file `from` in the place of the file `to` in one step, with the
// rights `to` had, so that `to` names either the old file or the new one,
// whole; `from` is then gone. 0, or the system's error number, `from` left
// as it was.
int MoveOver(const std::string& from, const std::string& to);

}  // namespace tessellog::platform
