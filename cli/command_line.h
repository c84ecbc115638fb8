// The command line of tessellog-convert, parsed without side effects.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "convert_settings.h"

namespace tessellog::cli {

// The date and time used when --start is not given.
struct StartTime {
  int month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

struct CommandLine {
  enum class Action { kConvert, kHelp, kVersion, kUsageError };
  Action action = Action::kConvert;
  std::string error;  // for kUsageError: what was wrong, naming the option

  // Everything but the two file names, which differ per log.
  ConvertSettings settings;
  std::vector<std::string> logs;
  std::optional<std::string> output;
  bool quiet = false;
};

// Parses the arguments after the program name. `now` fills the start date
// and time unless --start is given.
CommandLine ParseCommandLine(const std::vector<std::string>& args, const StartTime& now);

// The output name for `log`: the -o name if given, else the log's name with
// its extension replaced by ".txt".
std::string OutputNameFor(const CommandLine& command_line, const std::string& log);

// The text of --help.
std::string HelpText();

}  // namespace tessellog::cli
