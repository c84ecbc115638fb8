// One conversion run: log file in, text table out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/convert_settings.h"
#include "engine/log_clock.h"
#include "engine/log_record.h"
#include "platform/file.h"

namespace tessellog {

// The status texts of a run as it begins, and after a failure.
inline constexpr std::string_view kRunningStatus = "Auswertung läuft...";
inline constexpr std::string_view kFailureStatus = "Ein Fehler ist aufgetreten.";

// The two failures that a run foresees, before anything is written: the log
// cannot be opened, the output cannot be created.
enum class OpenFailure { kLog, kOutput };

// The window's text of each: "Logdatei kann nicht geöffnet werden!" and
// "Ausgabedatei kann nicht erstellt werden!". The only place that spells
// them.
const char* OpenFailureText(OpenFailure failure);

// How a run talks to the user. Both calls come on the caller's thread.
class ConvertReporter {
 public:
  virtual ~ConvertReporter() = default;
  // Replaces the status line's text; returns at once.
  virtual void ShowStatus(const std::string& text) = 0;
  // Called every 100 passes with the number of passes so far. The default
  // shows ProgressText(passes) through ShowStatus; a reporter that shows
  // nothing at this moment overrides it and so skips building the text.
  virtual void ShowProgress(std::uint64_t passes);
  // Shows a modal error box titled "Fehler"; returns when it is closed.
  virtual void ShowError(const std::string& text) = 0;
  // One of the two foreseen failures, with `error_number` the system's
  // reason behind it (0 when there is none, as for an empty output name).
  // The default shows OpenFailureText(failure) through ShowError, as the
  // window does; a reporter that can name the cause overrides it.
  virtual void ShowOpenError(OpenFailure failure, int error_number);
};

// Sees every row of a run as the table gets it: the record it shows, the
// clock it shows (before the clock moves on to the next row) and whether its
// transport item is on, also where the columns leave them out. Whatever an
// observer works out from these agrees with the table, as it comes from the
// same pass. Its calls come on the run's thread; it must not throw.
class RowObserver {
 public:
  virtual ~RowObserver() = default;
  virtual void Row(const LogRecord& record, const LogClock& clock, bool transported) = 0;
};

// How a run reports one of its two foreseen failures: the status "Ein
// Fehler ist aufgetreten.", then the failure through ShowOpenError.
void ReportForeseenFailure(ConvertReporter& reporter, OpenFailure failure, int error_number);

// The status text of a run after `passes` passes:
// "Auswertung läuft... (Zeile <passes>)".
std::string ProgressText(std::uint64_t passes);

// What a run sets up before its first row, kept for the next run of a
// batch: the buffers of the log and the table, and the room for the texts of
// 16-bit temperatures. Fresh memory is mapped and cleared by the system page
// by page, which for a small log costs far more than the rest of its run;
// runs that share one pay that once. Serves one run at a time.
class ConvertBuffers {
 public:
  ConvertBuffers();
  ~ConvertBuffers();
  ConvertBuffers(const ConvertBuffers&) = delete;
  ConvertBuffers& operator=(const ConvertBuffers&) = delete;

  struct Parts;  // known to the run alone
  Parts& parts() { return *parts_; }

 private:
  std::unique_ptr<Parts> parts_;
};

// Converts settings.InFile into the table settings.Outfile.
//
// Returns normally when the run has ended, and after the two foreseen
// failures (log cannot be opened, output cannot be created), which have been
// reported through `reporter` by then. Any input/output failure after both
// files are open throws tessellog::Error carrying the German message; both
// files are closed by then, and the output keeps the header and every whole
// row written before the failure. The log file is never written.
//
// While the run lasts, the output is its own: a file another run writes, or
// reads as its log, cannot be created; and the log is held against writers.
// No open waits for the other end of a FIFO. Both files are opened, read,
// written and closed through `files`.
void Convert(const ConvertSettings& settings, ConvertReporter& reporter,
             platform::FileSystem& files = platform::SystemFiles());

// The same run with the log read from, or the table written to, a file that
// is open already, such as a standard stream: `log` and `table` are files
// that the run takes over and closes, or closed Files for the files named in
// `settings`. An open table is written from where it stands and is never
// emptied; that it is not the log is the caller's to make sure.
// With an `observer`, it sees each row; a run without one pays nothing for
// the chance. With `buffers`, the run uses those instead of its own.
void Convert(const ConvertSettings& settings, ConvertReporter& reporter,
             platform::FileSystem& files, platform::File log, platform::File table,
             RowObserver* observer = nullptr, ConvertBuffers* buffers = nullptr);

}  // namespace tessellog
