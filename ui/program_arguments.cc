/*
 * Reads the window program's command line by comparing strings, without a running Qt. The search
 * for help or version can take the raw arguments; the search for a log name expects a list without
 * Qt's options, removed either by the application object or by WithoutToolkitOptions. Nothing is
 * printed here: a refusal goes back to the caller as text.
 */
#include "ui/program_arguments.h"

#include <cstddef>
#include <string_view>

namespace tessellog {

namespace {

// The length test comes first, so an empty string never reaches front(), and a lone "-" passes as
// a file name.
bool IsOption(const std::string& argument) {
  return argument.size() > 1 && argument.front() == '-';
}

// Qt's own options, which it accepts with one dash or two.
constexpr const char* kToolkitOptionsWithValue[] = {"platform",        "platformpluginpath",
                                                    "platformtheme",   "plugin",
                                                    "qwindowgeometry", "qwindowicon",
                                                    "qwindowtitle",    "session",
                                                    "display",         "geometry",
                                                    "style",           "stylesheet",
                                                    "title",           "name",
                                                    "qmljsdebugger",   "qdevicepixelratio"};
constexpr const char* kToolkitFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

}  // namespace

// For example, {"-style", "fusion", "--title=x", "trip.bin"} becomes {"trip.bin"}: "-style" takes
// the next argument with it, while "--title=x" carries its own value.
std::vector<std::string> WithoutToolkitOptions(const std::vector<std::string>& arguments) {
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--") {
      // The "--" is copied along with what follows, because FindLogArgument needs it to accept a
      // name such as "-x.bin".
      rest.insert(rest.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());
      break;
    }
    std::string_view name = argument;
    if (name.starts_with("--")) {
      name.remove_prefix(2);
    } else if (name.starts_with("-")) {
      name.remove_prefix(1);
    } else {
      rest.push_back(argument);
      continue;
    }
    const std::size_t equals = name.find('=');
    const bool joined = equals != std::string_view::npos;
    name = name.substr(0, equals);
    bool toolkit = false;
    for (const char* option : kToolkitOptionsWithValue) {
      if (name == option) {
        toolkit = true;
        // Where the option comes last, i moves past the end, and the loop's i < size() test still
        // stops it.
        if (!joined) ++i;  // its value
      }
    }
    // A flag takes no value, so "-sync=1" is not matched and stays in the list.
    for (const char* flag : kToolkitFlags) toolkit = toolkit || (!joined && name == flag);
    if (!toolkit) rest.push_back(argument);
  }
  return rest;
}

// The first match wins: "--version --help" asks for the version.
InformationRequest FindInformationRequest(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--") break;
    if (argument == "--help" || argument == "-h") return InformationRequest::kHelp;
    if (argument == "--version") return InformationRequest::kVersion;
  }
  return InformationRequest::kNone;
}

// {"trip.bin", "-x"} gives the log "trip.bin", since only the front is tested as an option; "--"
// alone gives neither a log nor an error.
LogArgument FindLogArgument(const std::vector<std::string>& arguments) {
  LogArgument result;
  if (arguments.empty()) return result;
  if (arguments.front() == "--") {
    if (arguments.size() > 1) result.log = arguments[1];
    return result;
  }
  if (IsOption(arguments.front())) {
    result.error = "unbekannte Option „" + arguments.front() + "“";
    return result;
  }
  result.log = arguments.front();
  return result;
}

std::string HelpText() {
  return R"(Aufruf: tessellog [OPTIONEN] [LOGDATEI]
Öffnet das Fenster von Tessellog, das die Logdatei eines Transportloggers in
eine Tabelle mit einem Tabulator nach jedem Wert umwandelt. Eine angegebene
LOGDATEI wird als Logdatei vorgewählt und ihr Name mit der Endung .txt als
Ausgabedatei; umgewandelt wird mit „Los geht's“. Das Fenster behält seine
Einstellungen von einem Start zum nächsten.

  -h, --help     diese Hilfe zeigen
      --version  die Version zeigen
      --         Ende der Optionen: das nächste Argument ist die LOGDATEI

Ohne Fenster wandelt tessellog-convert Logdateien um.
)";
}

}  // namespace tessellog
