// tessellog-convert: converts log files without the window, for scripts and
// many files at once.
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "batch.h"
#include "chart.h"
#include "command_line.h"
#include "convert.h"
#include "drawing.h"
#include "error.h"
#include "file.h"
#include "file_names.h"
#include "io_failure.h"
#include "key_store.h"
#include "log_record.h"
#include "path_names.h"
#include "progress.h"
#include "saved_settings.h"
#include "shown_name.h"
#include "system.h"
#include "trip.h"
#include "workbook.h"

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
    // The chart comes last; it must not empty the log or the table read or
    // written through a standard stream.
    if (!job.plot.empty()) {
      if (IsStandardStream(job.log) && cli::system::IsFile(Stream::kInput, job.plot)) {
        return "die Grafik " + cli::Quoted(job.plot) + " wäre die gelesene Standardeingabe";
      }
      if (IsStandardStream(job.table) && cli::system::IsFile(Stream::kOutput, job.plot)) {
        return "die Grafik " + cli::Quoted(job.plot) + " wäre die Standardausgabe mit der Tabelle";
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
  // ISO dates name a day of a calendar; the window's clock runs on from any
  // start, a stored one too.
  if (settings.IsoYear != 0) {
    if (const auto start = cli::StartProblem(settings)) {
      problem = "--iso-dates: der gespeicherte Start ist kein Datum: " + *start;
      return std::nullopt;
    }
  }
  if (command_line.plot && !cli::SeriesOf(settings).Any()) {
    problem =
        "--plot: keine der Spalten temp, shocks, lum und trans ist gewählt, die Grafik zeigte "
        "nichts";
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

// The chart of `trip` into job.plot.
void WritePlot(const CommandLine& command_line, const Job& job, const cli::Trip& trip,
               ProgressReporter& reporter) {
  if (trip.Rows() == 0) {
    reporter.ShowError("keine Grafik: der Log hat keinen Satz");
    return;
  }
  const CommandLine::Size size = command_line.plot_size.value_or(CommandLine::Size{});
  const std::string name =
      IsStandardStream(job.log)
          ? "Standardeingabe"
          : cli::ShownName(job.log.substr(tessellog::FolderPart(job.log).size()));
  const cli::Drawing drawing = cli::MakeChart(trip, size.width, size.height, name);
  std::string bytes;
  if (cli::IsSvgName(job.plot)) {
    bytes = cli::SvgText(drawing);
  } else {
    // Qt is loaded here, and only here.
    std::string problem;
    const auto paint = reinterpret_cast<cli::PaintPngFunction>(
        cli::system::ModuleFunction(cli::kPngPainterModule, cli::kPaintPngFunction, problem));
    if (paint == nullptr) {
      reporter.ShowError("keine Grafik: " + problem);
      return;
    }
    if (!paint(&drawing, &bytes, &problem)) {
      reporter.ShowError("keine Grafik: " + problem);
      return;
    }
  }
  namespace platform = tessellog::platform;
  platform::FileSystem& files = platform::SystemFiles();
  platform::FileHandle handle = platform::kNoFile;
  if (const int error = files.CreateForWriting(job.plot, platform::kNoFile, handle)) {
    reporter.ShowError("Grafik " + cli::Quoted(job.plot) +
                       " kann nicht erstellt werden: " + cli::CauseText(error, true));
    return;
  }
  platform::File file(handle, files);
  std::size_t written = 0;
  int error = file.Write(bytes.data(), bytes.size(), written);
  if (error != 0) files.Truncate(file.get(), 0);
  const int close_error = file.Close();
  if (error == 0) error = close_error;
  if (error != 0) {
    // Half a picture is none: the file goes again.
    std::error_code ignored;
    fs::remove(job.plot, ignored);
    reporter.ShowError("Grafik " + cli::Quoted(job.plot) + " nicht geschrieben: " +
                       tessellog::IoMessage(tessellog::IoFailure::System(error)));
  }
}

// Converts one log; true unless it failed.
bool ConvertOne(const CommandLine& command_line, const Job& job,
                const tessellog::ConvertSettings& run_settings) {
  const std::string shown =
      IsStandardStream(job.log) ? "(Standardeingabe)" : cli::ShownName(job.log);
  ProgressReporter reporter(
      shown, ModeFor(command_line, job), WriteError,
      [] { return std::chrono::steady_clock::now(); }, cli::CauseText);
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
  tessellog::platform::File log, table;
  if (IsStandardStream(job.log)) log = cli::system::DuplicateStream(Stream::kInput);
  if (IsStandardStream(job.table)) table = cli::system::DuplicateStream(Stream::kOutput);
  const bool no_table = job.table.empty();
  if (no_table) table = cli::system::OpenNullDevice();
  // Only a run that is asked for them looks at its rows.
  std::optional<cli::Trip> trip;
  if (command_line.summary || !job.plot.empty()) trip.emplace(settings, !job.plot.empty());
  try {
    if ((IsStandardStream(job.log) && !log.IsOpen()) ||
        (IsStandardStream(job.table) && !table.IsOpen())) {
      reporter.ShowError("Standardeingabe oder -ausgabe nicht verfügbar");
    } else if (no_table && !table.IsOpen()) {
      reporter.ShowError("kein Nullgerät für --no-table");
    } else if (tessellog::workbook::IsWorkbookName(job.table)) {
      tessellog::workbook::Convert(settings, reporter, tessellog::platform::SystemFiles(),
                                   tessellog::workbook::ThisYear(), std::move(log),
                                   trip ? &*trip : nullptr);
    } else {
      tessellog::Convert(settings, reporter, tessellog::platform::SystemFiles(), std::move(log),
                         std::move(table), trip ? &*trip : nullptr);
    }
  } catch (const std::exception& e) {
    // tessellog::Error and anything else that ended the run.
    reporter.ReportFailure(e.what());
  }
  reporter.Finish();
  // The summary and the chart show the rows the table got, also when the
  // run stopped early (a log cut inside a record): the table keeps them.
  if (trip && command_line.summary && (trip->Rows() > 0 || !reporter.Failed())) {
    std::string text = "Übersicht " + shown + ":\n" + trip->SummaryText();
    if (reporter.Failed()) text += "  (nur die Sätze bis zum Fehler)\n";
    // Beside a table on standard output, on standard error.
    std::FILE* stream = IsStandardStream(job.table) ? stderr : stdout;
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
  }
  if (trip && !job.plot.empty() && (trip->Rows() > 0 || !reporter.Failed())) {
    WritePlot(command_line, job, *trip, reporter);
  }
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
