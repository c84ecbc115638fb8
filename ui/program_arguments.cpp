/*
 * Turns an argument list into a request for help or version, or into a log name or the text of a
 * refusal. The two searches are independent of each other, and both treat "--" as the end of the
 * options.
 */
#include "program_arguments.h"

namespace tessellog {

namespace {

// An empty argument and a lone "-" do not count as options, so FindLogArgument takes either as the
// log name.
bool IsOption(const std::string& argument) {
  return argument.size() > 1 && argument.front() == '-';
}

}  // namespace

// Scans past file names, so "trip.bin --help" still asks for help.
InformationRequest FindInformationRequest(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--") break;
    if (argument == "--help" || argument == "-h") return InformationRequest::kHelp;
    if (argument == "--version") return InformationRequest::kVersion;
  }
  return InformationRequest::kNone;
}

// {"-x", "trip.bin"} sets only the error: the name behind an unknown option is not looked at.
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
