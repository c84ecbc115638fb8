// tessellog-convert: converts log files without the window, for scripts and
// many files at once.
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "batch.h"
#include "command_line.h"
#include "convert.h"
#include "error.h"
#include "key_store.h"
#include "log_record.h"
#include "platform_file.h"
#include "progress.h"
#include "saved_settings.h"
#include "shown_name.h"
#include "system.h"
#include "utf8.h"

namespace {

namespace cli = tessellog::cli;
namespace fs = std::filesystem;
using cli::CommandLine;
using cli::Job;
using cli::ProgressReporter;
using cli::system::Stream;

constexpr int kConverted = 0, kConversionFailed = 1, kInvalidCall = 2;

void WriteError(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

int InvalidCall(const std::string& message) {
  WriteError("tessellog-convert: " + message +
             "\n„tessellog-convert --help“ zeigt alle Optionen.\n");
  return kInvalidCall;
}

bool IsStandardStream(const std::string& name) {
  return name == cli::kStandardStream;
}

// What keeps the standard streams from serving as the jobs' log or table.
std::optional<std::string> StreamProblem(const std::vector<Job>& jobs,
                                         const cli::system::ClosedStreams& closed) {
  for (const Job& job : jobs) {
    if (IsStandardStream(job.log)) {
      if (closed.input) return "die Standardeingabe ist geschlossen";
      if (cli::system::IsTerminal(Stream::kInput)) {
        return "die Standardeingabe ist ein Terminal; den Log mit < DATEI oder | umlenken";
      }
      if (cli::system::IsFolder(Stream::kInput)) return "die Standardeingabe ist ein Ordner";
      if (!IsStandardStream(job.table) && cli::system::IsFile(Stream::kInput, job.table)) {
        return "die Tabelle " + cli::Quoted(job.table) + " wäre die gelesene Standardeingabe";
      }
    }
    if (IsStandardStream(job.table)) {
      if (closed.output) return "die Standardausgabe ist geschlossen";
      if (!IsStandardStream(job.log) && cli::system::IsFile(Stream::kOutput, job.log)) {
        return "die Standardausgabe ist die Logdatei " + cli::Quoted(job.log);
      }
    }
  }
  return std::nullopt;
}

// The settings of every run but the file names; nothing, with `problem` set,
// when --saved finds no usable settings.
std::optional<tessellog::ConvertSettings> RunSettings(const CommandLine& command_line,
                                                      std::string& problem) {
  const cli::StartTime now = cli::system::LocalNow();
  tessellog::ConvertSettings base = cli::DefaultSettings(now);
  if (command_line.saved) {
    const auto store = tessellog::MakeDefaultKeyStore();
    const cli::SavedSettings saved =
        cli::LoadSavedSettings(*store, tessellog::DefaultKeyStoreName(), now);
    if (!saved.settings) {
      problem = "--saved: " + saved.error;
      return std::nullopt;
    }
    base = *saved.settings;
  }
  tessellog::ConvertSettings settings = command_line.SettingsOver(base);
  // Options were checked already; a stored separator was not.
  if (const auto separator = cli::SeparatorProblem(settings.DecimalSeparator)) {
    problem = "--saved: gespeichertes Dezimaltrennzeichen " +
              cli::Quoted(settings.DecimalSeparator) + ": " + *separator;
    return std::nullopt;
  }
  return settings;
}

ProgressReporter::Mode ModeFor(const CommandLine& command_line, const Job& job) {
  using Mode = ProgressReporter::Mode;
  if (command_line.quiet) return Mode::kQuiet;
  const bool terminal = cli::system::IsTerminal(Stream::kError);
  // A table on standard output must not get progress lines between its
  // rows, nor share the screen with them.
  if (IsStandardStream(job.table)) {
    return terminal && !cli::system::SameFile(Stream::kError, Stream::kOutput) ? Mode::kTerminal
                                                                               : Mode::kQuiet;
  }
  // Nor a table named as the file or terminal that standard error reaches.
  if (cli::system::IsFile(Stream::kError, job.table)) return Mode::kQuiet;
  return terminal ? Mode::kTerminal : Mode::kLines;
}

// A log whose size is no whole number of records is most likely read with
// the wrong record size.
void WarnOfRaggedSize(const Job& job, const tessellog::ConvertSettings& settings,
                      ProgressReporter& reporter) {
  if (IsStandardStream(job.log)) return;
  std::error_code error;
  if (!fs::is_regular_file(cli::PathOf(job.log), error)) return;
  const std::uintmax_t size = fs::file_size(cli::PathOf(job.log), error);
  const std::size_t record_size =
      settings.Use16BitTemp ? tessellog::kRecordSize16BitTemp : tessellog::kRecordSize8BitTemp;
  if (error || size % record_size == 0) return;
  const char* other =
      settings.Use16BitTemp ? "--8bit-temp liest 4-Byte-Sätze" : "--16bit-temp liest 5-Byte-Sätze";
  reporter.Note("Warnung: " + std::to_string(size) + " Bytes sind keine ganze Zahl von " +
                std::to_string(record_size) + "-Byte-Sätzen; stimmt die Satzlänge? (" + other +
                ")");
}

// Converts one log; true unless it failed.
bool ConvertOne(const CommandLine& command_line, const Job& job,
                const tessellog::ConvertSettings& run_settings) {
  const std::string shown =
      IsStandardStream(job.log) ? "(Standardeingabe)" : cli::ShownName(job.log);
  ProgressReporter reporter(
      shown, ModeFor(command_line, job), WriteError,
      [] { return std::chrono::steady_clock::now(); }, cli::system::CauseText);
  std::error_code error;
  if (command_line.no_clobber && !IsStandardStream(job.table) &&
      fs::exists(fs::symlink_status(cli::PathOf(job.table), error))) {
    reporter.Note("übersprungen, die Tabelle " + cli::Quoted(job.table) + " gibt es schon");
    return true;
  }
  WarnOfRaggedSize(job, run_settings, reporter);
  tessellog::ConvertSettings settings = run_settings;
  settings.InFile = job.log;
  settings.Outfile = job.table;
  tessellog::platform::FileHandle log = tessellog::platform::kNoFile;
  tessellog::platform::FileHandle table = tessellog::platform::kNoFile;
  if (IsStandardStream(job.log)) log = cli::system::DuplicateStream(Stream::kInput);
  if (IsStandardStream(job.table)) table = cli::system::DuplicateStream(Stream::kOutput);
  try {
    if ((IsStandardStream(job.log) && log == tessellog::platform::kNoFile) ||
        (IsStandardStream(job.table) && table == tessellog::platform::kNoFile)) {
      reporter.ShowError("Standardeingabe oder -ausgabe nicht verfügbar");
    } else {
      tessellog::Convert(settings, reporter, log, table);
      log = table = tessellog::platform::kNoFile;  // the run closed them
    }
  } catch (const tessellog::Error& e) {
    reporter.ReportFailure(e.what());
  } catch (const std::exception& e) {
    reporter.ReportFailure(e.what());
  }
  for (auto handle : {log, table}) {
    if (handle != tessellog::platform::kNoFile) tessellog::platform::Close(handle);
  }
  reporter.Finish();
  return !reporter.Failed();
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything else is opened.
  const cli::system::ClosedStreams closed = cli::system::OpenClosedStandardStreams();
  tessellog::platform::PrepareProcess();
  cli::system::ShowUtf8OnConsole();
  const std::vector<std::string> args = cli::system::Arguments(argc, argv);
  const CommandLine command_line = cli::ParseCommandLine(args);
  switch (command_line.action) {
    case CommandLine::Action::kHelp:
      std::fputs(cli::HelpText().c_str(), stdout);
      return kConverted;
    case CommandLine::Action::kVersion:
      std::puts("tessellog-convert " TESSELLOG_VERSION);
      return kConverted;
    case CommandLine::Action::kUsageError:
      return InvalidCall(command_line.error);
    case CommandLine::Action::kConvert:
      break;
  }
  const cli::Plan plan = cli::PlanJobs(command_line);
  if (!plan.error.empty()) return InvalidCall(plan.error);
  if (const auto problem = StreamProblem(plan.jobs, closed)) return InvalidCall(*problem);
  std::string problem;
  const auto settings = RunSettings(command_line, problem);
  if (!settings) return InvalidCall(problem);

  bool all_converted = true;
  for (const Job& job : plan.jobs) {
    all_converted = ConvertOne(command_line, job, *settings) && all_converted;
  }
  return all_converted ? kConverted : kConversionFailed;
}
