#include "cli/converter_run.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "cli/batch.h"
#include "cli/chart.h"
#include "cli/command_line.h"
#include "cli/drawing.h"
#include "cli/path_names.h"
#include "cli/progress.h"
#include "cli/record_size.h"
#include "cli/saved_settings.h"
#include "cli/shown_name.h"
#include "cli/system.h"
#include "cli/trip.h"
#include "common/error.h"
#include "engine/convert.h"
#include "engine/file_names.h"
#include "engine/io_failure.h"
#include "engine/log_record.h"
#include "platform/file.h"
#include "settings/key_store.h"

namespace {

namespace cli = tessellog::cli;
namespace fs = std::filesystem;
using cli::CommandLine;
using cli::Job;
using cli::kConversionFailed;
using cli::kConverted;
using cli::kInvalidCall;
using cli::ProgressReporter;
using cli::system::Stream;
using tessellog::platform::FileHandle;

void WriteError(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

// What the user asked for (help, version, a summary), on standard output.
// A failure is reported once, as the program ends (main()).
void WriteOutput(std::string_view text, bool& wrote_output) {
  wrote_output = true;
  tessellog::platform::WriteStandardOutput(text);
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

std::size_t RecordSizeOf(const tessellog::ConvertSettings& settings) {
  return settings.Use16BitTemp ? tessellog::kRecordSize16BitTemp : tessellog::kRecordSize8BitTemp;
}

// A log whose size is no whole number of records is most likely read with
// the wrong record size.
void WarnOfRaggedSize(const Job& job, const tessellog::ConvertSettings& settings,
                      ProgressReporter& reporter) {
  if (IsStandardStream(job.log)) return;
  std::error_code error;
  if (!fs::is_regular_file(cli::PathOf(job.log), error)) return;
  const std::uintmax_t size = fs::file_size(cli::PathOf(job.log), error);
  const std::size_t record_size = RecordSizeOf(settings);
  if (error || size % record_size == 0) return;
  const char* other =
      settings.Use16BitTemp ? "--8bit-temp liest 4-Byte-Sätze" : "--16bit-temp liest 5-Byte-Sätze";
  reporter.Note("Warnung: " + std::to_string(size) + " Bytes sind keine ganze Zahl von " +
                std::to_string(record_size) + "-Byte-Sätzen; stimmt die Satzlänge? (" + other +
                ")");
}

// Whether the content of the log looks like records of the other size: the
// warning's text, or empty. A log whose size has drawn WarnOfRaggedSize's
// warning already, or that is no regular file (its bytes are read once, by
// the run), is not looked at. The first records are read apart from the
// run, which opens the log anew.
std::string RecordSizeDoubt(const Job& job, const tessellog::ConvertSettings& settings) {
  if (IsStandardStream(job.log)) return {};
  const std::size_t record_size = RecordSizeOf(settings);
  std::error_code error;
  if (!fs::is_regular_file(cli::PathOf(job.log), error)) return {};
  const std::uintmax_t size = fs::file_size(cli::PathOf(job.log), error);
  if (error || size % record_size != 0) return {};
  namespace platform = tessellog::platform;
  platform::FileHandle handle = platform::kNoFile;
  if (platform::SystemFiles().OpenForReading(job.log, handle) != 0) return {};
  platform::File log(handle);
  std::string head(cli::kRecordSizeSampleBytes, '\0');
  std::size_t filled = 0, got = 0;
  while (filled < head.size() && log.Read(head.data() + filled, head.size() - filled, got) == 0 &&
         got > 0) {
    filled += got;
  }
  head.resize(filled);
  const auto likelier = cli::LikelierRecordSize(head, record_size);
  return likelier ? cli::RecordSizeDoubt(*likelier) : std::string();
}

// The system's files, with every table and chart of the batch kept off its
// logs and the files it wrote before: a file that was one of them at the
// check before the run, or became one since (a link or a name laid there
// meanwhile), is refused when opened, before it is emptied.
class BatchFiles final : public tessellog::platform::ForwardingFileSystem {
 public:
  // A log that is a FIFO is waited for until its writer comes, as cat does.
  explicit BatchFiles(tessellog::platform::FileIdentities logs)
      : ForwardingFileSystem(tessellog::platform::SystemFilesWaitingForWriters()),
        kept_(std::move(logs)) {}

  // True when `name` leads to one of the files kept.
  bool Keeps(const std::string& name) const {
    const auto identity = cli::system::IdentityOf(name);
    return identity && kept_.contains(*identity);
  }

  // Only the creates, on the run's own thread, touch what this adds.
  bool TakesWritesFromAnotherThread() const override { return true; }
  bool TakesReadsFromAnotherThread() const override { return true; }

  int CreateForWriting(const std::string& name, const tessellog::platform::MustDiffer& must_differ,
                       FileHandle& handle) override {
    tessellog::platform::MustDiffer all = must_differ;
    all.known = &kept_;
    const int error = target().CreateForWriting(name, all, handle);
    if (tessellog::platform::FileIdentity written;
        error == 0 && tessellog::platform::IdentityOf(handle, written) == 0) {
      kept_.insert(written);
    }
    return error;
  }

 private:
  tessellog::platform::FileIdentities kept_;
};

// Writes `bytes` into the file `name`, as it stands; 0 or the error number.
// On failure the file is cut to nothing: half a picture is none.
int WriteInPlace(BatchFiles& files, const std::string& name, const std::string& bytes,
                 bool& created) {
  tessellog::platform::FileHandle handle = tessellog::platform::kNoFile;
  created = false;
  if (const int error = files.CreateForWriting(name, tessellog::platform::kNoFile, handle)) {
    return error;
  }
  created = true;
  tessellog::platform::File file(handle, files);
  std::size_t written = 0;
  int error = file.Write(bytes.data(), bytes.size(), written);
  if (error != 0) files.Truncate(file.get(), 0);
  const int close_error = file.Close();
  return error != 0 ? error : close_error;
}

// The chart of `trip` into job.plot.
void WritePlot(const CommandLine& command_line, const Job& job, const cli::Trip& trip,
               BatchFiles& files, ProgressReporter& reporter) {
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
  const auto not_written = [&](int error) {
    reporter.ShowError(
        "Grafik " + cli::Quoted(job.plot) + " nicht geschrieben: " +
        cli::WithCause(tessellog::IoMessage(tessellog::IoFailure::System(error)), error));
  };
  const auto not_created = [&](int error) {
    reporter.ShowError("Grafik " + cli::Quoted(job.plot) +
                       " kann nicht erstellt werden: " + cli::CauseText(error, true));
  };
  // The chart goes where the name leads, through any link, which stays. A
  // pipe or device takes it as it comes; a file is replaced in one step by
  // a new one written beside it, so that a chart that fails leaves the old
  // file as it was.
  const fs::path target = cli::WhereWritten(job.plot);
  const std::string target_name = cli::NameOf(target);
  std::error_code ignored;
  const fs::file_status status = fs::status(target, ignored);
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    bool created = false;
    if (const int error = WriteInPlace(files, target_name, bytes, created)) {
      created ? not_written(error) : not_created(error);
    }
    return;
  }
  std::string temp;
  for (int attempt = 0; attempt < 100 && temp.empty(); ++attempt) {
    const fs::path candidate =
        target.parent_path() /
        cli::PathOf("." + cli::NameOf(target.filename()) + ".neu" + std::to_string(attempt));
    if (!fs::exists(fs::symlink_status(candidate, ignored))) temp = cli::NameOf(candidate);
  }
  if (temp.empty()) {
    reporter.ShowError("Grafik " + cli::Quoted(job.plot) +
                       " kann nicht erstellt werden: kein freier Name daneben");
    return;
  }
  bool created = false;
  if (const int error = WriteInPlace(files, temp, bytes, created)) {
    if (created) fs::remove(cli::PathOf(temp), ignored);
    created ? not_written(error) : not_created(error);
    return;
  }
  if (files.Keeps(target_name)) {
    fs::remove(cli::PathOf(temp), ignored);
    reporter.ShowError("Grafik " + cli::Quoted(job.plot) +
                       " nicht geschrieben: sie wäre eine Logdatei oder Tabelle dieses Aufrufs");
    return;
  }
  if (const int error = cli::system::MoveOver(temp, target_name)) {
    fs::remove(cli::PathOf(temp), ignored);
    not_written(error);
  }
}

// What the logs of one run share.
struct Batch {
  const CommandLine& command_line;
  const tessellog::ConvertSettings& settings;  // all but the file names
  const cli::WorkbookWriter& workbooks;
  BatchFiles files;
  // Shared by the runs: a batch of small logs would otherwise pay more for
  // each log's fresh buffers than for its conversion.
  tessellog::ConvertBuffers buffers = {};
  bool wrote_output = false;  // by WriteOutput
};

// The run of one job's log into its table or workbook, with `trip` (when
// given) seeing every row. Failures go to `reporter`.
void RunJob(Batch& batch, const Job& job, const tessellog::ConvertSettings& settings,
            ProgressReporter& reporter, cli::Trip* trip) {
  tessellog::platform::File log, table;
  if (IsStandardStream(job.log)) log = cli::system::DuplicateStream(Stream::kInput);
  if (IsStandardStream(job.table)) table = cli::system::DuplicateStream(Stream::kOutput);
  const bool no_table = job.table.empty();
  if (no_table) table = cli::system::OpenNullDevice();
  try {
    if ((IsStandardStream(job.log) && !log.IsOpen()) ||
        (IsStandardStream(job.table) && !table.IsOpen())) {
      reporter.ShowError("Standardeingabe oder -ausgabe nicht verfügbar");
    } else if (no_table && !table.IsOpen()) {
      reporter.ShowError("kein Nullgerät für --no-table");
    } else if (batch.workbooks.is_workbook_name(job.table)) {
      batch.workbooks.convert(settings, reporter, std::move(log), trip);
    } else {
      // A log that a shell hands over as a FIFO (a pipe of its own, or a
      // process substitution) may get its writer only later: the batch's
      // files wait for it.
      tessellog::Convert(settings, reporter, batch.files, std::move(log), std::move(table), trip,
                         &batch.buffers);
    }
  } catch (const tessellog::Error& e) {
    reporter.ReportFailure(cli::WithCause(e.what(), e.ErrorNumber()));
  } catch (const std::exception& e) {
    // Anything else that ended the run.
    reporter.ReportFailure(e.what());
  }
}

// The trip's summary after its run, headed by the log's `shown` name, with
// the doubt about its record size and whether the run stopped early.
void WriteSummary(Batch& batch, const Job& job, const std::string& shown, const cli::Trip& trip,
                  const std::string& size_doubt, bool failed) {
  std::string text = "Übersicht " + shown + ":\n" + trip.SummaryText();
  if (!size_doubt.empty()) text += "  Warnung: " + size_doubt + "\n";
  if (failed) text += "  (nur die Sätze bis zum Fehler)\n";
  // Beside a table on standard output, on standard error.
  if (IsStandardStream(job.table)) {
    WriteError(text);
  } else {
    WriteOutput(text, batch.wrote_output);
  }
}

// Converts one log; true unless it failed.
bool ConvertOne(Batch& batch, const Job& job) {
  const CommandLine& command_line = batch.command_line;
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
  WarnOfRaggedSize(job, batch.settings, reporter);
  const std::string size_doubt = RecordSizeDoubt(job, batch.settings);
  if (!size_doubt.empty()) reporter.Note("Warnung: " + size_doubt);
  tessellog::ConvertSettings settings = batch.settings;
  settings.InFile = job.log;
  settings.Outfile = job.table;
  // Only a run that is asked for them looks at its rows.
  std::optional<cli::Trip> trip;
  if (command_line.summary || !job.plot.empty()) trip.emplace(settings, !job.plot.empty());
  RunJob(batch, job, settings, reporter, trip ? &*trip : nullptr);
  reporter.Finish();
  // The summary and the chart show the rows the table got, also when the
  // run stopped early (a log cut inside a record): the table keeps them.
  if (trip && command_line.summary && (trip->Rows() > 0 || !reporter.Failed())) {
    WriteSummary(batch, job, shown, *trip, size_doubt, reporter.Failed());
  }
  if (trip && !job.plot.empty() && (trip->Rows() > 0 || !reporter.Failed())) {
    WritePlot(command_line, job, *trip, batch.files, reporter);
  }
  return !reporter.Failed();
}

// Converts the logs of a command line that asks for that; the run's status.
int ConvertAll(const CommandLine& command_line, const cli::system::ClosedStreams& closed,
               const cli::WorkbookWriter& workbooks, bool& wrote_output) {
  const cli::Plan plan = cli::PlanJobs(command_line);
  if (!plan.error.empty()) return InvalidCall(plan.error);
  if (const auto problem = StreamProblem(plan.jobs, closed)) return InvalidCall(*problem);
  std::string problem;
  const auto settings = RunSettings(command_line, problem);
  if (!settings) return InvalidCall(problem);

  Batch batch{.command_line = command_line,
              .settings = *settings,
              .workbooks = workbooks,
              .files = BatchFiles(plan.logs)};
  bool all_converted = true;
  for (const Job& job : plan.jobs) all_converted = ConvertOne(batch, job) && all_converted;
  wrote_output = batch.wrote_output;
  return all_converted ? kConverted : kConversionFailed;
}

}  // namespace

namespace tessellog::cli {

RunOutcome RunConverter(const std::vector<std::string>& args, const system::ClosedStreams& closed,
                        const WorkbookWriter& workbooks) {
  RunOutcome outcome;
  const CommandLine command_line = ParseCommandLine(args);
  switch (command_line.action) {
    case CommandLine::Action::kHelp:
      WriteOutput(HelpText(), outcome.wrote_output);
      break;
    case CommandLine::Action::kVersion:
      WriteOutput("tessellog-convert " TESSELLOG_VERSION "\n", outcome.wrote_output);
      break;
    case CommandLine::Action::kUsageError:
      outcome.status = InvalidCall(command_line.error);
      break;
    case CommandLine::Action::kConvert:
      outcome.status = ConvertAll(command_line, closed, workbooks, outcome.wrote_output);
      break;
  }
  return outcome;
}

int FinishedWith(const RunOutcome& run, const system::ClosedStreams& closed) {
  std::string cause;
  if (closed.output && run.wrote_output) {
    cause = "sie ist geschlossen";
  } else if (const int error = platform::CloseStandardOutput()) {
    cause = CauseText(error, false);
  }
  if (cause.empty()) return run.status;
  WriteError("tessellog-convert: Schreibfehler auf der Standardausgabe: " + cause + "\n");
  return run.status == kConverted ? kConversionFailed : run.status;
}

}  // namespace tessellog::cli
