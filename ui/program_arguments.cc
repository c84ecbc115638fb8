#include "program_arguments.h"

namespace tessellog {

namespace {

bool IsOption(const std::string& argument) {
  return argument.size() > 1 && argument.front() == '-';
}

}  // namespace

InformationRequest FindInformationRequest(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--") break;
    if (argument == "--help" || argument == "-h") return InformationRequest::kHelp;
    if (argument == "--version") return InformationRequest::kVersion;
  }
  return InformationRequest::kNone;
}

LogArgument FindLogArgument(const std::vector<std::string>& arguments) {
  LogArgument result;
  if (arguments.empty()) return result;
  if (arguments.front() == "--") {
    if (arguments.size() > 1) result.log = arguments[1];
    return result;
  }
  if (IsOption(arguments.front())) {
    result.error = "unknown option '" + arguments.front() + "'";
    return result;
  }
  result.log = arguments.front();
  return result;
}

std::string HelpText() {
  return R"(Usage: tessellog [OPTIONS] [LOGFILE]
Opens the Tessellog window, which converts a transport logger's log into a
tab-separated table. LOGFILE, when given, becomes the log to convert, and its
name with ".txt" as the extension the output; start the conversion with the
"Los geht's" button. The window keeps its settings from one start to the next.

  -h, --help     show this help
      --version  show the version
      --         end of options: the next argument is the LOGFILE

tessellog-convert converts logs without a window.
)";
}

}  // namespace tessellog
