// The run of tessellog-convert within its process: main() sets up the
// process and its standard streams and ends it with the run's status; a test
// calls the run the same way, in its own process.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/system.h"
#include "engine/convert.h"
#include "engine/convert_settings.h"
#include "platform/file.h"

namespace tessellog::cli {

// Exit statuses.
inline constexpr int kConverted = 0, kConversionFailed = 1, kInvalidCall = 2;

// How a table is written whose name asks for a workbook. The workbook's
// library is linked into the program, not into this one, which it needs
// itself; main() hands it in. Both must be set.
struct WorkbookWriter {
  bool (*is_workbook_name)(std::string_view table);
  // Converts settings.InFile into the workbook settings.Outfile, as
  // tessellog::Convert does the table; `log` is a standard stream open
  // already, or a closed File.
  void (*convert)(const ConvertSettings& settings, ConvertReporter& reporter, platform::File log,
                  RowObserver* observer);
};

struct RunOutcome {
  int status = kConverted;
  // Whether help, the version or a summary went to standard output (a
  // table there does not count).
  bool wrote_output = false;
};

// Does what the command line `args` (without the program's name) asks:
// help, the version, or the conversion of its logs; each message goes to
// standard error, prefixed with "tessellog-convert: ". `closed` tells which
// standard streams the process started without. Standard output is flushed
// after each text but left open.
RunOutcome RunConverter(const std::vector<std::string>& args, const system::ClosedStreams& closed,
                        const WorkbookWriter& workbooks);

// The exit status of the process after `run`: the run's status, unless
// something written to standard output got lost. The program then says so
// and fails, as coreutils' programs do, so that a script never takes a
// missing summary for one that was delivered. A stream that was closed
// when the program started takes nothing. Closes standard output.
int FinishedWith(const RunOutcome& run, const system::ClosedStreams& closed);

}  // namespace tessellog::cli
