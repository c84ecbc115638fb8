// tessellog-convert: converts log files without the window, for scripts and
// many files at once.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <string_view>

#include "command_line.h"
#include "convert.h"
#include "error.h"
#include "platform_file.h"
#include "progress.h"

namespace {

using tessellog::cli::CommandLine;
using tessellog::cli::ProgressReporter;

tessellog::cli::StartTime LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

void WriteError(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

// Converts one log; true on success.
bool ConvertOne(const CommandLine& command_line, const std::string& log,
                ProgressReporter::Mode mode) {
  tessellog::ConvertSettings settings = command_line.settings;
  settings.InFile = log;
  settings.Outfile = tessellog::cli::OutputNameFor(command_line, log);
  ProgressReporter reporter(log, mode, WriteError, [] { return std::chrono::steady_clock::now(); });
  try {
    tessellog::Convert(settings, reporter);
  } catch (const tessellog::Error& e) {
    reporter.ReportFailure(e.what());
  } catch (const std::exception& e) {
    reporter.ReportFailure(e.what());
  }
  reporter.Finish();
  return !reporter.Failed();
}

}  // namespace

int main(int argc, char** argv) {
  tessellog::platform::PrepareProcess();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const CommandLine command_line = tessellog::cli::ParseCommandLine(args, LocalNow());
  switch (command_line.action) {
    case CommandLine::Action::kHelp:
      std::fputs(tessellog::cli::HelpText().c_str(), stdout);
      return 0;
    case CommandLine::Action::kVersion:
      std::puts("tessellog-convert " TESSELLOG_VERSION);
      return 0;
    case CommandLine::Action::kUsageError:
      std::fprintf(stderr,
                   "tessellog-convert: %s\nTry 'tessellog-convert --help' for more information.\n",
                   command_line.error.c_str());
      return 2;
    case CommandLine::Action::kConvert:
      break;
  }
  const ProgressReporter::Mode mode = command_line.quiet        ? ProgressReporter::Mode::kQuiet
                                      : ::isatty(STDERR_FILENO) ? ProgressReporter::Mode::kTerminal
                                                                : ProgressReporter::Mode::kLines;
  bool all_converted = true;
  for (const std::string& log : command_line.logs) {
    all_converted = ConvertOne(command_line, log, mode) && all_converted;
  }
  return all_converted ? 0 : 1;
}
