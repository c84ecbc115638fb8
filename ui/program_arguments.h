// The command line of the window program: at most one log name, and the
// two options that print something and end at once.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tessellog {

// --help (or -h) and --version, anywhere before a "--". Looked at before the
// window toolkit starts, so that they need no display and touch no setting.
enum class InformationRequest { kNone, kHelp, kVersion };
InformationRequest FindInformationRequest(const std::vector<std::string>& arguments);

// The log name among the arguments the toolkit left (its own options, such
// as -platform, are gone by then): the first argument, or the one after a
// leading "--"; further arguments are ignored. Any other argument that
// begins with "-" (a lone "-" aside) is an unknown option, and `error`
// names it.
struct LogArgument {
  std::optional<std::string> log;
  std::string error;
};
LogArgument FindLogArgument(const std::vector<std::string>& arguments);

// `arguments` without the options that Qt's application object takes out of
// the command line itself (-platform NAME, -style=NAME, -reverse, ...), for
// a look at the command line before the toolkit has started.
std::vector<std::string> WithoutToolkitOptions(const std::vector<std::string>& arguments);

// The text of --help; the version line is "tessellog <version>".
std::string HelpText();

}  // namespace tessellog
