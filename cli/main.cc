// tessellog-convert: converts log files without the window, for scripts and
// many files at once.
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "converter_run.h"
#include "file.h"
#include "progress.h"
#include "system.h"
#include "workbook.h"

namespace {

namespace cli = tessellog::cli;

void WriteError(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

// The run's status, unless something written to standard output got lost:
// the program then says so and fails, as coreutils' programs do, so that a
// script never takes a missing summary for one that was delivered. A
// stream that was closed when the program started takes nothing.
int FinishedWith(const cli::RunOutcome& run, const cli::system::ClosedStreams& closed) {
  std::string cause;
  if (closed.output && run.wrote_output) {
    cause = "sie ist geschlossen";
  } else if (const int error = tessellog::platform::CloseStandardOutput()) {
    cause = cli::CauseText(error, false);
  }
  if (cause.empty()) return run.status;
  WriteError("tessellog-convert: Schreibfehler auf der Standardausgabe: " + cause + "\n");
  return run.status == cli::kConverted ? cli::kConversionFailed : run.status;
}

// The workbook of a table named so; a run starts now, in this year.
void ConvertWorkbook(const tessellog::ConvertSettings& settings,
                     tessellog::ConvertReporter& reporter, tessellog::platform::File log,
                     tessellog::RowObserver* observer) {
  tessellog::workbook::Convert(settings, reporter, tessellog::platform::SystemFiles(),
                               tessellog::workbook::ThisYear(), std::move(log), observer);
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything else is opened.
  const cli::system::ClosedStreams closed = cli::system::OpenClosedStandardStreams();
  tessellog::platform::PrepareProcess();
  cli::system::ShowUtf8OnConsole();
  const cli::WorkbookWriter workbooks{tessellog::workbook::IsWorkbookName, ConvertWorkbook};
  return FinishedWith(cli::RunConverter(cli::system::Arguments(argc, argv), closed, workbooks),
                      closed);
}
