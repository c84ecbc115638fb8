// What tessellog-convert takes from the operating system beyond the file
// layer, by the names its code uses. platform/ makes every call (process.h:
// arguments, standard streams, console, clock, modules; names.h: names);
// only what is the converter's own is made here: its start time, and where
// its modules are looked for, with the German message when one cannot be
// had.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/file.h"
#include "platform/names.h"
#include "platform/process.h"

namespace tessellog::cli::system {

using Stream = platform::StandardStream;

inline std::vector<std::string> Arguments(int argc, char** argv) {
  return platform::ProgramArguments(argc, argv);
}

using platform::ClosedStreams;
using platform::DuplicateStream;
using platform::IsFile;
using platform::IsFolder;
using platform::IsTerminal;
using platform::OpenClosedStandardStreams;
using platform::OpenNullDevice;
using platform::SameFile;
using platform::ShowUtf8OnConsole;

inline std::optional<platform::FileIdentity> IdentityOf(const std::string& name) {
  return platform::IdentityOfName(name);
}
using platform::CaseFolded;
using platform::FoldsCase;
using platform::MoveOver;

// The local date and time now.
StartTime LocalNow();

// The function `function` of the converter's module `module` (a name
// without folder and ending), loaded on first use: from the converter's own
// folder, where the build puts it, or else from the folder the module is
// installed to. Null, with a German `problem`, when neither holds a loadable
// module with that function, or when this build loads no modules.
using platform::ModuleEntry;
ModuleEntry ModuleFunction(const std::string& module, const std::string& function,
                           std::string& problem);

}  // namespace tessellog::cli::system
