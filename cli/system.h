// What tessellog-convert needs from the operating system beyond the file
// layer: its arguments, the standard streams, the clock and its modules.
// system_posix.cc and system_win32.cc implement it, one chosen by the build.
// No other file of the converter calls the system directly.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "file.h"

namespace tessellog::cli::system {

enum class Stream { kInput = 0, kOutput = 1, kError = 2 };

// The program's arguments after its own name, as UTF-8 where the system
// has wide ones (Windows: main's are in the ANSI code page, which cannot
// spell every file name), else as they came.
std::vector<std::string> Arguments(int argc, char** argv);

// Lets a console show the program's UTF-8 messages and its progress line
// until the program ends (Windows: code page and escape sequences, the
// console's own settings given back at exit); nothing elsewhere.
void ShowUtf8OnConsole();

// Opens the null device in place of each standard stream that is closed, so
// that no file opened later takes its place (a table that got the number of
// standard error would receive the progress lines). Call it before anything
// else is opened. Returns, per stream, whether it was closed.
struct ClosedStreams {
  bool input = false, output = false, error = false;
};
ClosedStreams OpenClosedStandardStreams();

bool IsTerminal(Stream stream);
// True when the stream is a folder, which cannot be read as a log.
bool IsFolder(Stream stream);

// True when both streams are the same file, pipe or terminal.
bool SameFile(Stream a, Stream b);
// True when the stream is the file `name` names (by any spelling or link).
bool IsFile(Stream stream, const std::string& name);

// The identity of the existing file or folder that `name` leads to
// (through links); nothing when there is none.
std::optional<platform::FileIdentity> IdentityOf(const std::string& name);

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

// A handle of its own on the stream, for a run to take over and close while
// the stream itself stays open; a closed File when none can be had.
platform::File DuplicateStream(Stream stream);

// The local date and time now.
StartTime LocalNow();

// The function `function` of the converter's module `module` (a name
// without folder and ending), loaded on first use: from the converter's own
// folder, where the build puts it, or else from the folder the module is
// installed to. Null, with a German `problem`, when neither holds a loadable
// module with that function.
using ModuleEntry = void (*)();
ModuleEntry ModuleFunction(const std::string& module, const std::string& function,
                           std::string& problem);

// A file that takes every write and keeps nothing, for a run whose table
// nobody wants; a closed File when there is none.
platform::File OpenNullDevice();

}  // namespace tessellog::cli::system
