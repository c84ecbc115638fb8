// tessellog-convert: converts log files without the window, for scripts and
// many files at once.
#include <utility>

#include "cli/converter_run.h"
#include "cli/system.h"
#include "platform/file.h"
#include "workbook/workbook.h"

namespace {

namespace cli = tessellog::cli;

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
  return cli::FinishedWith(cli::RunConverter(cli::system::Arguments(argc, argv), closed, workbooks),
                           closed);
}
