#include "convert.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "error.h"
#include "io_failure.h"
#include "log_reader.h"
#include "output_file.h"
#include "table_format.h"

namespace tessellog {
namespace {

void ReportForeseenFailure(ConvertReporter& reporter, const char* message) {
  reporter.ShowStatus("Ein Fehler ist aufgetreten.");
  reporter.ShowError(message);
}

// The loop from the header to the end marker or the end of the file. Any
// I/O failure leaves as IoFailure at once.
void WriteTable(const ConvertSettings& settings, ConvertReporter& reporter, LogReader& log,
                OutputFile& table) {
  RowFormatter rows(settings);
  LogClock clock = LogClock::Start(settings);
  // 64 bits throughout: none of these may wrap, however long the log.
  std::int64_t passes = 0;
  std::int64_t transport_countdown = 0;
  const std::int64_t step = std::int64_t{settings.ReduceData} * 5;
  const unsigned dropped_per_row = settings.ReduceData > 1 ? settings.ReduceData - 1u : 0u;

  // One status text, rebuilt in place every 100 passes.
  const std::string_view status_prefix = "Auswertung läuft... (Zeile ";
  std::string status(status_prefix);
  status.reserve(status_prefix.size() + 24);

  table.Append(HeaderLine(settings));
  for (;;) {
    ++passes;
    if (passes % 100 == 0) {
      char digits[24];
      const auto end = std::to_chars(digits, digits + sizeof digits, passes).ptr;
      status.resize(status_prefix.size());
      status.append(digits, end).push_back(')');
      reporter.ShowStatus(status);
    }
    const LogRecord record = log.ReadRecord();
    if (IsEndMarker(record)) break;
    // The dropped records follow the used one; their shocks count for its row.
    for (unsigned i = 0; i < dropped_per_row; ++i) {
      if (log.SkipRecord() >= settings.TransportThreshold) {
        transport_countdown = settings.TransportDelay;
      }
    }
    if (record.Shock >= settings.TransportThreshold) transport_countdown = settings.TransportDelay;

    char* row = table.Reserve(RowFormatter::kMaxRowSize);
    table.Commit(rows.Format(row, record, clock, transport_countdown > 0));

    clock.Advance(step);
    if (transport_countdown > 0) transport_countdown -= step;
    if (log.AtEnd()) break;
  }
}

}  // namespace

void Convert(const ConvertSettings& settings, ConvertReporter& reporter) {
  LogReader log;
  const std::size_t record_size =
      settings.Use16BitTemp ? kRecordSize16BitTemp : kRecordSize8BitTemp;
  if (log.Open(settings.InFile, record_size) != 0) {
    ReportForeseenFailure(reporter, "Logdatei kann nicht geöffnet werden!");
    return;
  }
  OutputFile table;
  if (settings.Outfile.empty() || table.Create(settings.Outfile, log.Handle()) != 0) {
    ReportForeseenFailure(reporter, "Ausgabedatei kann nicht erstellt werden!");
    log.CloseQuietly();
    return;
  }
  try {
    WriteTable(settings, reporter, log, table);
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
