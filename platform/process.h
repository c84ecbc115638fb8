// What a program started from a shell or a script needs from the operating
// system beyond files and names: its arguments, its standard streams and
// the console behind them, the clock, and modules it loads while it runs.
// process_posix.cc and process_win32.cc are the twins behind it, one chosen
// by the build. On Windows the standard streams are the process's standard
// handles, which the C runtime's streams write through.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"

namespace tessellog::platform {

enum class StandardStream { kInput = 0, kOutput = 1, kError = 2 };

// The program's arguments after its own name, as UTF-8 where the system
// has wide ones (Windows: main's are in the ANSI code page, which cannot
// spell every file name), else as they came.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Lets a console show the program's UTF-8 messages and its progress line
// until the program ends (Windows: code page and escape sequences, the
// console's own settings given back at exit); nothing elsewhere.
void ShowUtf8OnConsole();

// For a window program, which has no console of its own: started from a
// command prompt, what it prints (--help, --version, a usage error) would go
// nowhere. It goes to the prompt's console then, in UTF-8 until the program
// ends; streams that the caller redirected stay where they were sent.
// Nothing where programs share their caller's terminal anyway.
void PrintToParentConsole();

// Opens the null device in place of each standard stream that is closed, so
// that no file opened later takes its place (a table that got the number of
// standard error would receive the progress lines). Call it before anything
// else is opened; ends the process at once (127) when there is no null
// device. Returns, per stream, whether it was closed.
struct ClosedStreams {
  bool input = false, output = false, error = false;
};
ClosedStreams OpenClosedStandardStreams();

bool IsTerminal(StandardStream stream);
// True when the stream is a folder, which cannot be read as a log.
bool IsFolder(StandardStream stream);

// True when both streams are the same file, pipe or terminal.
bool SameFile(StandardStream a, StandardStream b);
// True when the stream is the file `name` names (by any spelling or link).
bool IsFile(StandardStream stream, const std::string& name);

// A handle of its own on the stream, for a run to take over and close while
// the stream itself stays open; a closed File when none can be had.
File DuplicateStream(StandardStream stream);

// A file that takes every write and keeps nothing; a closed File when there
// is none.
File OpenNullDevice();

// A local date and time of the year, to the second.
struct LocalTime {
  int month = 1, day = 1, hour = 0, minute = 0, second = 0;
  int year = 1970;
};
LocalTime LocalNow();

// Modules: shared libraries that a program loads while it runs, so that
// what they need (Qt, say) is loaded only when it is used.
//
// Whether this build loads modules at all. Windows' does not: its only
// module, the PNG painter, would need Qt for Windows beside the converter.
// Where it does not, there is no folder nor module to be had below.
bool LoadsModules();

// The folder of the running program's file, ending in its separator;
// nothing when the system does not tell.
std::optional<std::string> ProgramFolder();

// The ending of a module's file name on this system (".so").
std::string ModuleEnding();

using ModuleEntry = void (*)();

// How LoadModuleFunction went.
enum class ModuleLoad {
  kLoaded,
  kAbsent,      // no file of that name
  kUnloadable,  // a file that the system cannot load, `why` says why
  kNoFunction,  // loaded, but without that function
};

// Loads the module at `path` and finds its function `function`, which is
// `entry` when kLoaded. A loaded module stays loaded: Qt does not expect to
// be unloaded.
ModuleLoad LoadModuleFunction(const std::string& path, const std::string& function,
                              ModuleEntry& entry, std::string& why);

}  // namespace tessellog::platform
