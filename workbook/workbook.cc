#include "workbook/workbook.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "cli/trip.h"
#include "common/error.h"
#include "engine/io_failure.h"
#include "engine/log_clock.h"
#include "engine/row_formatter.h"
#include "engine/table_text.h"
#include "platform/process.h"
#include "platform/scratch.h"
#include "platform/system_error.h"

#include <xlsxwriter.h>

namespace tessellog::workbook {

bool IsWorkbookName(std::string_view name) {
  constexpr std::string_view kEnding = ".xlsx";
  if (name.size() < kEnding.size()) return false;
  const std::string_view end = name.substr(name.size() - kEnding.size());
  return std::equal(end.begin(), end.end(), kEnding.begin(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

int ThisYear() {
  return platform::LocalNow().year;
}

void ConvertAny(const ConvertSettings& settings, ConvertReporter& reporter,
                platform::FileSystem& files, const XlsxWriter& xlsx) {
  if (IsWorkbookName(settings.Outfile)) {
    Convert(settings, reporter, files, xlsx, ThisYear());
  } else {
    tessellog::Convert(settings, reporter, files);
  }
}

namespace {

// Days from 1970-01-01 to the date (proleptic Gregorian calendar).
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto year_of_era = static_cast<unsigned>(year - era * 400);
  const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

// The spreadsheet's day number of 1970-01-01 (days since 1899-12-30).
constexpr std::int64_t kSerialOf1970 = 25569;

// Which cells a row has, in the table's order.
struct Layout {
  bool date_time;  // the date/time column
  bool date, time, seconds;
  bool pos, temp, shocks, lum, trans;
};

Layout LayoutOf(const ConvertSettings& s) {
  const unsigned columns = ColumnSet(s);
  return {(columns & kDateTimeColumn) != 0,
          s.IncludeDate,
          s.IncludeTime,
          s.IncludeSeconds,
          (columns & kPosColumn) != 0,
          (columns & kTempColumn) != 0,
          (columns & kShockColumn) != 0,
          (columns & kLumColumn) != 0,
          (columns & kTransColumn) != 0};
}

// The number format that shows a date/time cell as the table's item, and
// the item's width in characters.
std::pair<std::string, double> DateTimeFormat(const ConvertSettings& s, const Layout& layout) {
  const bool iso = s.IsoYear != 0;
  std::string format;
  if (layout.date) format = iso ? "yyyy\\-mm\\-dd" : "dd\\.mm\\/";
  if (layout.time) {
    if (layout.date && iso) format += "\\ ";
    // Hours past a day (a step of a day or more without the date) as the
    // table counts them.
    format += layout.date ? "hh\\:mm" : "[hh]\\:mm";
  }
  if (layout.seconds && (layout.time || !iso)) format += "\\:ss";
  double width = 0;
  if (layout.date) width += iso ? 10 : 7;
  if (layout.time) width += (layout.date && iso ? 1 : 0) + 5;
  if (layout.seconds && (layout.time || !iso)) width += 3;
  return {format, width};
}

// Writes the rows of a run as cells. Sees the rows as the table gets them
// (RowObserver), and keeps the first failure of the library for the end:
// an observer must not throw.
class SheetWriter : public RowObserver {
 public:
  SheetWriter(const XlsxWriter& xlsx, lxw_workbook* book, const ConvertSettings& settings,
              int start_year)
      : xlsx_(xlsx),
        book_(book),
        settings_(settings),
        layout_(LayoutOf(settings)),
        year_offset_(settings.IsoYear != 0 ? 0 : start_year),
        iso_(settings.IsoYear != 0) {
    const std::string header = HeaderLine(settings);
    std::size_t from = 0;
    for (std::size_t tab = header.find('\t'); tab != std::string::npos;
         from = tab + 1, tab = header.find('\t', from)) {
      headers_.push_back(header.substr(from, tab - from));
    }
    // Seconds alone make an item of their own in the table (":05") with
    // no name in its header.
    if (layout_.date_time && !layout_.date && !layout_.time) {
      headers_.insert(headers_.begin(), "Sekunde");
    }
    bold_ = xlsx_.workbook_add_format(book);
    xlsx_.format_set_bold(bold_);
    double width = 0;
    std::string format;
    std::tie(format, width) = DateTimeFormat(settings, layout_);
    date_time_ = xlsx_.workbook_add_format(book);
    xlsx_.format_set_num_format(date_time_, format.c_str());
    temperature_ = xlsx_.workbook_add_format(book);
    xlsx_.format_set_num_format(temperature_, settings.Use16BitTemp ? "0.00" : "0");
    // The widths of the items as the table writes them.
    if (layout_.date_time) widths_.push_back(width);
    if (layout_.pos) widths_.push_back(6);
    if (layout_.temp) {
      widths_.push_back(static_cast<double>(std::max(
          TemperatureText(settings.Use16BitTemp ? 65535 : 255, settings).size(), std::size_t{5})));
    }
    if (layout_.shocks)
      widths_.push_back(static_cast<double>(std::to_string(settings.MaxShocks).size()));
    if (layout_.lum) {
      widths_.push_back(static_cast<double>(std::to_string(LuminanceValue(255, settings)).size()));
    }
    if (layout_.trans) {
      widths_.push_back(static_cast<double>(std::to_string(settings.TransportMax).size()));
    }
    for (unsigned pos = 0; pos < 64; ++pos) positions_.push_back(BinaryDigits(pos));
    for (unsigned lum = 0; lum < 256; ++lum) {
      luminances_[lum] = LuminanceValue(static_cast<std::uint8_t>(lum), settings);
    }
    NextSheet();
  }

  void Row(const LogRecord& record, const LogClock& clock, bool transported) override {
    if (error_ != LXW_NO_ERROR) return;
    if (row_ == kRowsPerSheet) NextSheet();
    ++row_;
    ++rows_;
    lxw_col_t column = 0;
    if (layout_.date_time)
      Check(xlsx_.worksheet_write_number(sheet_, row_, column++, Serial(clock), date_time_));
    if (layout_.pos) {
      Check(xlsx_.worksheet_write_string(sheet_, row_, column++,
                                         positions_[record.Pos & 63u].c_str(), nullptr));
    }
    if (layout_.temp) {
      const double value =
          settings_.Use16BitTemp
              ? static_cast<double>(TemperatureHundredths(record.Temp, settings_)) / 100
              : static_cast<double>(std::uint64_t{record.Temp} * settings_.StretchTemp);
      Check(xlsx_.worksheet_write_number(sheet_, row_, column++, value, temperature_));
    }
    if (layout_.shocks) {
      Check(xlsx_.worksheet_write_number(sheet_, row_, column++,
                                         ShownShock(record.Shock, settings_), nullptr));
    }
    if (layout_.lum) {
      Check(xlsx_.worksheet_write_number(sheet_, row_, column++, luminances_[record.Lum], nullptr));
    }
    if (layout_.trans) {
      Check(xlsx_.worksheet_write_number(sheet_, row_, column++,
                                         transported ? settings_.TransportMax : 0, nullptr));
    }
  }

  // Sets the filters over the rows written; call once, after the last row.
  void Finish() {
    if (headers_.empty()) return;  // a table without columns
    for (std::size_t k = 0; k < sheets_.size(); ++k) {
      const lxw_row_t last = k + 1 < sheets_.size() ? kRowsPerSheet : row_;
      xlsx_.worksheet_autofilter(sheets_[k], 0, 0, last,
                                 static_cast<lxw_col_t>(headers_.size() - 1));
    }
  }

  lxw_error Failure() const { return error_; }
  const std::vector<lxw_worksheet*>& Sheets() const { return sheets_; }
  std::string SheetName(std::size_t k) const {
    return k == 0 ? "Tabelle" : "Tabelle " + std::to_string(k + 1);
  }
  // Rows of data on sheet `k`.
  lxw_row_t RowsOn(std::size_t k) const { return k + 1 < sheets_.size() ? kRowsPerSheet : row_; }
  std::uint64_t Rows() const { return rows_; }
  // The column of each kind of item, or -1 when the table has none.
  int ColumnOf(unsigned column_bit) const {
    int column = 0;
    const bool shown[] = {layout_.date_time, layout_.pos, layout_.temp,
                          layout_.shocks,    layout_.lum, layout_.trans};
    for (unsigned bit = 1, k = 0; k < 6; bit <<= 1, ++k) {
      if (bit == column_bit) return shown[k] ? column : -1;
      if (shown[k]) ++column;
    }
    return -1;
  }
  lxw_format* DateTimeCells() const { return date_time_; }
  lxw_format* Bold() const { return bold_; }

 private:
  void Check(lxw_error error) {
    if (error != LXW_NO_ERROR && error_ == LXW_NO_ERROR) error_ = error;
  }

  // A new sheet with its header; in constant-memory mode the widths and the
  // frozen row go before the first cell.
  void NextSheet() {
    sheet_ = xlsx_.workbook_add_worksheet(book_, SheetName(sheets_.size()).c_str());
    if (sheet_ == nullptr) {
      Check(LXW_ERROR_MEMORY_MALLOC_FAILED);
      return;
    }
    sheets_.push_back(sheet_);
    for (std::size_t k = 0; k < headers_.size(); ++k) {
      // Room for the header and its filter button, or for the widest item.
      const double width = std::max(static_cast<double>(headers_[k].size()) + 4,
                                    (k < widths_.size() ? widths_[k] : 0) + 2);
      const auto column = static_cast<lxw_col_t>(k);
      Check(xlsx_.worksheet_set_column(sheet_, column, column, width, nullptr));
      Check(xlsx_.worksheet_write_string(sheet_, 0, column, headers_[k].c_str(), bold_));
    }
    xlsx_.worksheet_freeze_panes(sheet_, 1, 0);
    row_ = 0;
  }

  // The clock as the spreadsheet's day number with the time as its
  // fraction, of the parts that the item shows: a date alone is a whole
  // day, a time without seconds a whole minute, seconds alone a fraction
  // below a minute.
  double Serial(const LogClock& clock) const {
    std::int64_t seconds = 0;
    if (layout_.date) {
      const std::int64_t year = std::int64_t{clock.Year} + year_offset_;
      seconds = (DaysFromCivil(year, clock.Month, clock.Day) + kSerialOf1970) * 86400;
    }
    if (layout_.time) seconds += clock.TimeOfDay - clock.TimeOfDay % 60;
    if (layout_.seconds && (layout_.time || !iso_)) seconds += clock.TimeOfDay % 60;
    return static_cast<double>(seconds) / 86400;
  }

  const XlsxWriter& xlsx_;
  lxw_workbook* book_;
  const ConvertSettings& settings_;
  Layout layout_;
  std::int64_t year_offset_;
  bool iso_;
  std::vector<std::string> headers_;
  std::vector<double> widths_;
  std::vector<std::string> positions_;
  std::uint32_t luminances_[256] = {};
  lxw_format* bold_;
  lxw_format* date_time_;
  lxw_format* temperature_;
  std::vector<lxw_worksheet*> sheets_;
  lxw_worksheet* sheet_ = nullptr;
  lxw_row_t row_ = 0;  // the last row written on sheet_
  std::uint64_t rows_ = 0;
  lxw_error error_ = LXW_NO_ERROR;
};

// Every row to both observers.
class BothObservers : public RowObserver {
 public:
  BothObservers(RowObserver& first, RowObserver* second) : first_(first), second_(second) {}
  void Row(const LogRecord& record, const LogClock& clock, bool transported) override {
    first_.Row(record, clock, transported);
    if (second_ != nullptr) second_->Row(record, clock, transported);
  }

 private:
  RowObserver& first_;
  RowObserver* second_;
};

// The trip's summary: a label and a value per line, as --summary shows it.
void WriteSummary(const XlsxWriter& xlsx, lxw_workbook* book, const cli::Trip& trip,
                  lxw_format* bold) {
  lxw_worksheet* sheet = xlsx.workbook_add_worksheet(book, "Übersicht");
  if (sheet == nullptr) return;
  const auto lines = trip.SummaryLines();
  std::size_t label_width = 10, value_width = 10;
  for (const auto& [label, value] : lines) {
    label_width = std::max(label_width, label.size());
    value_width = std::max(value_width, value.size());
  }
  xlsx.worksheet_set_column(sheet, 0, 0, static_cast<double>(label_width) + 2, nullptr);
  xlsx.worksheet_set_column(sheet, 1, 1, static_cast<double>(value_width) + 2, nullptr);
  xlsx.worksheet_write_string(sheet, 0, 0, "Übersicht", bold);
  lxw_row_t row = 1;
  for (const auto& [label, value] : lines) {
    xlsx.worksheet_write_string(sheet, row, 0, label.c_str(), nullptr);
    xlsx.worksheet_write_string(sheet, row, 1, value.c_str(), nullptr);
    ++row;
  }
}

// A chart of one column over the date/time column (or the row numbers),
// one series per table sheet, all drawn alike.
lxw_chart* ColumnChart(const XlsxWriter& xlsx, lxw_workbook* book, const SheetWriter& cells,
                       int column, const char* title, std::uint32_t color, bool date_axis) {
  const int x = cells.ColumnOf(kDateTimeColumn);
  // Over the times as numbers; without them a line over the rows (a scatter
  // chart needs its x values).
  lxw_chart* chart =
      xlsx.workbook_add_chart(book, x >= 0 ? LXW_CHART_SCATTER_STRAIGHT : LXW_CHART_LINE);
  for (std::size_t k = 0; k < cells.Sheets().size(); ++k) {
    if (cells.RowsOn(k) == 0) continue;
    const std::string sheet = cells.SheetName(k);
    lxw_chart_series* series = xlsx.chart_add_series(chart, nullptr, nullptr);
    if (x >= 0) {
      xlsx.chart_series_set_categories(series, sheet.c_str(), 1, static_cast<lxw_col_t>(x),
                                       cells.RowsOn(k), static_cast<lxw_col_t>(x));
    }
    xlsx.chart_series_set_values(series, sheet.c_str(), 1, static_cast<lxw_col_t>(column),
                                 cells.RowsOn(k), static_cast<lxw_col_t>(column));
    xlsx.chart_series_set_name(series, title);
    lxw_chart_line line{};
    line.color = color;
    line.width = 1.25f;
    xlsx.chart_series_set_line(series, &line);
  }
  xlsx.chart_title_set_name(chart, title);
  xlsx.chart_legend_set_position(chart, LXW_CHART_LEGEND_NONE);
  lxw_chart_axis* x_axis = xlsx.chart_axis_get(chart, LXW_CHART_AXIS_TYPE_X);
  xlsx.chart_axis_set_name(x_axis, x >= 0 ? "Datum/Zeit" : "Zeile");
  if (date_axis) xlsx.chart_axis_set_num_format(x_axis, "dd.mm hh:mm");
  return chart;
}

// "Grafik": the temperature over time, and the shocks and the transport
// item where the table shows them, each a chart of its own over the same
// time axis.
void WriteCharts(const XlsxWriter& xlsx, lxw_workbook* book, const SheetWriter& cells,
                 const ConvertSettings& settings, lxw_format* bold) {
  struct Shown {
    unsigned column;
    const char* title;
    std::uint32_t color;
  };
  const Shown shown[] = {{kTempColumn, "Temperatur", 0xC0392B},
                         {kShockColumn, "Erschütterungen", 0x2E86C1},
                         {kTransColumn, "Transport", 0x7D3C98}};
  std::vector<lxw_chart*> charts;
  const bool date_axis =
      cells.ColumnOf(kDateTimeColumn) >= 0 && settings.IncludeDate && settings.IncludeTime;
  for (const Shown& item : shown) {
    const int column = cells.ColumnOf(item.column);
    if (column >= 0)
      charts.push_back(ColumnChart(xlsx, book, cells, column, item.title, item.color, date_axis));
  }
  if (charts.empty() || cells.Rows() == 0) return;
  lxw_worksheet* sheet = xlsx.workbook_add_worksheet(book, "Grafik");
  if (sheet == nullptr) return;
  // A heading above the charts, as "Übersicht" has one. It is needed, too:
  // the library leaves the temporary file of a sheet without cells open
  // (and on Windows in the temporary folder) until the program ends.
  xlsx.worksheet_write_string(sheet, 0, 0, "Grafik", bold);
  lxw_row_t row = 1;
  for (lxw_chart* chart : charts) {
    lxw_chart_options options{};
    options.x_scale = 2.0;
    options.y_scale = 1.3;
    xlsx.worksheet_insert_chart_opt(sheet, row, 0, chart, &options);
    row += 22;
  }
}

// The error number behind a failure of the library, for the user's
// message: the C library's where a file operation failed, else an I/O
// error.
int ErrorNumberOf(lxw_error error, int stream_error) {
  switch (error) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
      return platform::OutOfMemoryErrorNumber();
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
      return stream_error != 0 ? stream_error : platform::IoErrorNumber();
    default:
      return platform::IoErrorNumber();
  }
}

// Copies the finished workbook at `scratch` into the output; 0 or the
// error number.
int CopyInto(const std::string& scratch, platform::File& output) {
  platform::ClearStreamError();
  std::FILE* in = std::fopen(scratch.c_str(), "rb");
  if (in == nullptr) {
    const int error = platform::LastStreamError();
    return error != 0 ? error : platform::IoErrorNumber();
  }
  std::vector<char> buffer(1 << 20);
  int error = 0;
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
    if (got > 0) {
      std::size_t written = 0;
      error = output.Write(buffer.data(), got, written);
      if (error != 0) break;
    }
    if (got < buffer.size()) {
      if (std::ferror(in)) error = platform::IoErrorNumber();
      break;
    }
  }
  std::fclose(in);
  return error;
}

}  // namespace

void Convert(const ConvertSettings& settings, ConvertReporter& reporter,
             platform::FileSystem& files, const XlsxWriter& xlsx, int start_year,
             platform::File log, RowObserver* observer) {
  if (!log.IsOpen()) {
    platform::FileHandle handle = platform::kNoFile;
    if (const int error = files.OpenForReading(settings.InFile, handle)) {
      ReportForeseenFailure(reporter, OpenFailure::kLog, error);
      return;
    }
    log = platform::File(handle, files);
  }
  platform::File output;
  {
    platform::FileHandle handle = platform::kNoFile;
    const int error =
        settings.Outfile.empty() ? 0 : files.CreateForWriting(settings.Outfile, log.get(), handle);
    if (handle == platform::kNoFile) {
      ReportForeseenFailure(reporter, OpenFailure::kOutput, error);
      return;
    }
    output = platform::File(handle, files);
  }
  // Fails as the output would: the workbook has nowhere to go.
  const auto fail = [&](int error_number) {
    files.Truncate(output.get(), 0);
    output.Reset();
    throw Error(IoMessage(IoFailure::System(error_number)));
  };
  platform::ScratchPlace place = platform::MakeScratch();
  if (place.name.empty()) fail(place.error);
  const std::string& scratch = place.name;
  struct Scratch {
    std::string name;
    ~Scratch() { std::remove(name.c_str()); }
  } remove_scratch{scratch};

  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  options.tmpdir = place.folder.data();
  platform::ClearStreamError();
  lxw_workbook* book = xlsx.workbook_new_opt(scratch.c_str(), &options);
  if (book == nullptr)
    fail(ErrorNumberOf(LXW_ERROR_CREATING_XLSX_FILE, platform::LastStreamError()));
  SheetWriter cells(xlsx, book, settings, start_year);
  cli::Trip trip(settings, false);
  BothObservers trip_and_caller(trip, observer);
  BothObservers all(cells, &trip_and_caller);

  // The table's rows go nowhere; only the observers keep them.
  class Discard : public platform::FileSystem {
   public:
    int OpenForReading(const std::string&, platform::FileHandle&) override { return EINVAL; }
    int CreateForWriting(const std::string&, const platform::MustDiffer&,
                         platform::FileHandle&) override {
      return EINVAL;
    }
    int Read(platform::FileHandle, void*, std::size_t, std::size_t& got) override {
      got = 0;
      return 0;
    }
    int Write(platform::FileHandle, const void*, std::size_t size, std::size_t& written) override {
      written = size;
      return 0;
    }
    int WritePosition(platform::FileHandle, std::uint64_t&) override { return ESPIPE; }
    int Truncate(platform::FileHandle, std::uint64_t) override { return EINVAL; }
    int Reserve(platform::FileHandle, std::uint64_t, std::uint64_t) override { return EINVAL; }
    int FileSize(platform::FileHandle, std::uint64_t& size) override {
      size = platform::kUnknownSize;
      return 0;
    }
    int Close(platform::FileHandle) override { return 0; }
  } discard;

  std::exception_ptr run_failure;
  try {
    tessellog::Convert(settings, reporter, files, std::move(log), platform::File(1, discard), &all);
  } catch (...) {
    // The rows read so far still make a workbook, as a table keeps them.
    run_failure = std::current_exception();
  }
  cells.Finish();
  WriteSummary(xlsx, book, trip, cells.Bold());
  WriteCharts(xlsx, book, cells, settings, cells.Bold());
  reporter.ShowStatus("Arbeitsmappe wird gepackt...");
  platform::ClearStreamError();
  lxw_error error = xlsx.workbook_close(book);
  const int close_error = platform::LastStreamError();
  if (error == LXW_NO_ERROR) error = cells.Failure();
  if (error != LXW_NO_ERROR) fail(ErrorNumberOf(error, close_error));
  if (const int copy_error = CopyInto(scratch, output)) fail(copy_error);
  if (const int output_error = output.Close()) {
    throw Error(IoMessage(IoFailure::System(output_error)));
  }
  if (run_failure) std::rethrow_exception(run_failure);
}

}  // namespace tessellog::workbook
