// tessellog-convert: converts log files without the window, for scripts and
// many files at once.
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// after <windows.h>, which they need
#include <io.h>
#include <shellapi.h>
#else
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <string_view>

#include "command_line.h"
#include "convert.h"
#include "error.h"
#include "progress.h"

namespace {

using tessellog::cli::CommandLine;
using tessellog::cli::ProgressReporter;

tessellog::cli::StartTime LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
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

bool StandardErrorIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return ::isatty(STDERR_FILENO) != 0;
#endif
}

#ifdef _WIN32
// The arguments as UTF-8, as the engine takes file names. main's own are in
// the ANSI code page, which cannot spell every file name.
std::vector<std::string> Arguments(int, char**) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; wide != nullptr && i < count; ++i) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string arg(length > 0 ? static_cast<std::size_t>(length) : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), length, nullptr, nullptr);
    arg.pop_back();  // the terminating zero
    args.push_back(std::move(arg));
  }
  LocalFree(wide);
  return args;
}

// Messages are UTF-8: a console shows them so while the program runs, and
// gets its own code page back at the end.
class ConsoleInUtf8 {
 public:
  ConsoleInUtf8() : previous_(GetConsoleOutputCP()) {
    if (previous_ != 0) SetConsoleOutputCP(CP_UTF8);
  }
  ~ConsoleInUtf8() {
    if (previous_ != 0) SetConsoleOutputCP(previous_);
  }
  ConsoleInUtf8(const ConsoleInUtf8&) = delete;
  ConsoleInUtf8& operator=(const ConsoleInUtf8&) = delete;

 private:
  UINT previous_;
};
#else
std::vector<std::string> Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  const ConsoleInUtf8 console;
#endif
  const std::vector<std::string> args = Arguments(argc, argv);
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
  const ProgressReporter::Mode mode = command_line.quiet ? ProgressReporter::Mode::kQuiet
                                      : StandardErrorIsTerminal()
                                          ? ProgressReporter::Mode::kTerminal
                                          : ProgressReporter::Mode::kLines;
  bool all_converted = true;
  for (const std::string& log : command_line.logs) {
    all_converted = ConvertOne(command_line, log, mode) && all_converted;
  }
  return all_converted ? 0 : 1;
}
