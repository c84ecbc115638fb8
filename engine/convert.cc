#include "convert.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

#include "error.h"
#include "io_failure.h"
#include "log_reader.h"
#include "output_file.h"
#include "table_format.h"

namespace tessellog {
namespace {

void ReportForeseenFailure(ConvertReporter& reporter, const char* message, int error_number) {
  reporter.ShowStatus("Ein Fehler ist aufgetreten.");
  reporter.ShowOpenError(message, error_number);
}

// One run from the header to the end marker or the end of the file, for
// records of kRecordSize bytes. Any I/O failure leaves as IoFailure at once.
template <std::size_t kRecordSize>
class TableWriter {
 public:
  TableWriter(const ConvertSettings& settings, ConvertReporter& reporter, LogReader& log,
              OutputFile& table)
      : settings_(settings),
        reporter_(reporter),
        log_(log),
        table_(table),
        rows_(settings),
        clock_(LogClock::Start(settings)),
        step_(std::int64_t{settings.ReduceData} * 5),
        dropped_per_row_(settings.ReduceData > 1 ? settings.ReduceData - 1u : 0u) {}

  void Write() {
    table_.Append(HeaderLine(settings_));
    while (CheckedPass() && BufferedPasses()) {
    }
  }

 private:
  // One pass as the run defines it; false once the table is complete.
  bool CheckedPass() {
    ++passes_;
    if (passes_ % 100 == 0) reporter_.ShowProgress(static_cast<std::uint64_t>(passes_));
    const LogRecord record = log_.ReadRecord();
    if (IsEndMarker(record)) return false;
    // The dropped records follow the used one; their shocks count for its row.
    for (unsigned i = 0; i < dropped_per_row_; ++i) {
      if (log_.SkipRecord() >= settings_.TransportThreshold) StartTransport();
    }
    char* row = table_.Reserve(RowFormatter::kMaxRowSize);
    table_.Commit(WriteRow(row, record));
    return !log_.AtEnd();
  }

  // The same passes, as many in a row as need no read, no write and no
  // status text, without checking for each that they do not. AtEnd is
  // false but after the last of them, since whole records are left. The
  // run state is worked on in locals, which the stores into the output
  // buffer cannot alias.
  bool BufferedPasses() {
    const std::uint64_t passes =
        std::min({std::uint64_t{99} - static_cast<std::uint64_t>(passes_ % 100),
                  std::uint64_t{log_.BufferedRecords() / (dropped_per_row_ + 1u)},
                  std::uint64_t{table_.Room() / RowFormatter::kMaxRowSize}});
    if (passes == 0) return true;
    const unsigned dropped_per_row = dropped_per_row_;
    const std::uint16_t threshold = settings_.TransportThreshold;
    const std::int64_t delay = settings_.TransportDelay;
    const std::int64_t step = step_;
    std::int64_t countdown = transport_countdown_;
    LogClock clock = clock_;
    const unsigned char* in = log_.BufferedBytes();
    char* out = table_.Position();
    bool end_marker = false;
    std::uint64_t done = 0;
    while (done < passes) {
      ++done;
      const LogRecord record = DecodeRecord(in, kRecordSize);
      in += kRecordSize;
      if (IsEndMarker(record)) {
        end_marker = true;
        break;
      }
      for (unsigned d = 0; d < dropped_per_row; ++d) {
        if (DecodeShock(in) >= threshold) countdown = delay;
        in += kRecordSize;
      }
      if (record.Shock >= threshold) countdown = delay;
      out = rows_.Format(out, record, clock, countdown > 0);
      clock.Advance(step);
      if (countdown > 0) countdown -= step;
    }
    passes_ += static_cast<std::int64_t>(done);
    transport_countdown_ = countdown;
    clock_ = clock;
    log_.ConsumeBufferedBytes(in);
    table_.Commit(out);
    return !end_marker && !log_.AtEnd();
  }

  void StartTransport() { transport_countdown_ = settings_.TransportDelay; }

  // The row of a used record, its dropped records consumed already; then
  // the clock and the countdown move on by one step.
  char* WriteRow(char* out, const LogRecord& record) {
    if (record.Shock >= settings_.TransportThreshold) StartTransport();
    char* end = rows_.Format(out, record, clock_, transport_countdown_ > 0);
    clock_.Advance(step_);
    if (transport_countdown_ > 0) transport_countdown_ -= step_;
    return end;
  }

  const ConvertSettings& settings_;
  ConvertReporter& reporter_;
  LogReader& log_;
  OutputFile& table_;
  RowFormatter rows_;
  LogClock clock_;
  // 64 bits throughout: none of these may wrap, however long the log.
  std::int64_t passes_ = 0;
  std::int64_t transport_countdown_ = 0;
  const std::int64_t step_;
  const unsigned dropped_per_row_;
};

}  // namespace

std::string ProgressText(std::uint64_t passes) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, passes).ptr;
  std::string text = "Auswertung läuft... (Zeile ";
  text.append(digits, end).push_back(')');
  return text;
}

void ConvertReporter::ShowProgress(std::uint64_t passes) {
  ShowStatus(ProgressText(passes));
}

void ConvertReporter::ShowOpenError(const std::string& text, int /*error_number*/) {
  ShowError(text);
}

void Convert(const ConvertSettings& settings, ConvertReporter& reporter) {
  Convert(settings, reporter, platform::kNoFile, platform::kNoFile);
}

void Convert(const ConvertSettings& settings, ConvertReporter& reporter,
             platform::FileHandle log_handle, platform::FileHandle table_handle) {
  OutputFile table;  // owns an open table from here on, so every path closes it
  if (table_handle != platform::kNoFile) table.Adopt(table_handle);
  LogReader log;
  const std::size_t record_size =
      settings.Use16BitTemp ? kRecordSize16BitTemp : kRecordSize8BitTemp;
  if (log_handle != platform::kNoFile) {
    log.Adopt(log_handle, record_size);
  } else if (const int error = log.Open(settings.InFile, record_size)) {
    ReportForeseenFailure(reporter, "Logdatei kann nicht geöffnet werden!", error);
    return;
  }
  if (!table.IsOpen()) {
    const int error = settings.Outfile.empty() ? 0 : table.Create(settings.Outfile, log.Handle());
    if (!table.IsOpen()) {
      ReportForeseenFailure(reporter, "Ausgabedatei kann nicht erstellt werden!", error);
      log.CloseQuietly();
      return;
    }
  }
  try {
    if (record_size == kRecordSize16BitTemp) {
      TableWriter<kRecordSize16BitTemp>(settings, reporter, log, table).Write();
    } else {
      TableWriter<kRecordSize8BitTemp>(settings, reporter, log, table).Write();
    }
    log.Close();
    table.Close();
  } catch (const IoFailure& failure) {
    // Keep the rows formatted so far; failures while cleaning up are moot.
    log.CloseQuietly();
    table.Abandon();
    throw Error(IoMessage(failure));
  }
}

}  // namespace tessellog
