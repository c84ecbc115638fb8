// tessellog-convert: converts log files without the window, for scripts and
// many files at once.
#include <string>
#include <utility>

#include "cli/converter_run.h"
#include "cli/system.h"
#include "common/error.h"
#include "platform/file.h"
#include "workbook/workbook.h"

namespace {

namespace cli = tessellog::cli;

namespace workbook = tessellog::workbook;

// The workbook's library: loaded with its module when a table is a
// workbook, where the converter loads modules; null, with the reason in
// `problem`, when it cannot be had.
const workbook::XlsxWriter* XlsxWriter(std::string& problem) {
#ifdef TESSELLOG_XLSXWRITER_LINKED
  static_cast<void>(problem);
  return &workbook::LinkedXlsxWriter();
#else
  const auto entry = reinterpret_cast<workbook::XlsxWriterFunction>(cli::system::ModuleFunction(
      workbook::kXlsxWriterModule, workbook::kXlsxWriterFunction, problem));
  return entry != nullptr ? entry() : nullptr;
#endif
}

// The workbook of a table named so; a run starts now, in this year.
void ConvertWorkbook(const tessellog::ConvertSettings& settings,
                     tessellog::ConvertReporter& reporter, tessellog::platform::File log,
                     tessellog::RowObserver* observer) {
  std::string problem;
  const workbook::XlsxWriter* xlsx = XlsxWriter(problem);
  if (xlsx == nullptr) throw tessellog::Error("keine Arbeitsmappe: " + problem);
  workbook::Convert(settings, reporter, tessellog::platform::SystemFiles(), *xlsx,
                    workbook::ThisYear(), std::move(log), observer);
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
