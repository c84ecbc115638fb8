// The table as an Excel workbook (Office Open XML, written by libxlsxwriter)
// for the converter and the window: typed cells on "Tabelle" (and "Tabelle
// 2", ... past a sheet's last row), the trip's summary on "Übersicht" and
// charts over the table's cells on "Grafik".
#pragma once

#include <string_view>

#include "engine/convert.h"
#include "engine/convert_settings.h"
#include "platform/file.h"
#include "workbook/xlsxwriter_api.h"

namespace tessellog::workbook {

// Whether `name` asks for a workbook: it ends in ".xlsx", in any case.
bool IsWorkbookName(std::string_view name);

// Rows of data on one sheet: a sheet's 1,048,576 rows less the header.
inline constexpr unsigned long kRowsPerSheet = 1048575;

// Converts settings.InFile into the workbook settings.Outfile, from the
// rows of the same run that writes a table (Convert), so every cell holds
// the value of the table's item for the same settings:
// - the date/time item a date-time, date or time cell whose number format
//   shows the table's form; the year is settings.IsoYear, or else
//   `start_year`, counted on at each turn of the year as the table's ISO
//   dates are;
// - the position a text, the temperature a number (two decimals shown for
//   16-bit temperatures), shock, luminance and transport whole numbers.
// The decimal separator is the spreadsheet's own; DecimalSeparator applies
// only to the texts of the summary.
//
// Failures as Convert: the two foreseen ones (log cannot be opened, output
// cannot be created) are reported through `reporter` with the same texts
// and return normally; any later failure throws tessellog::Error with the
// German message, after the workbook has been finished with the rows read
// up to then (a workbook that cannot be finished is removed). `log` is a
// file open already (a standard stream), or a closed File for
// settings.InFile. `xlsx` is the library, linked or loaded. `observer`,
// when given, sees every row as well.
void Convert(const ConvertSettings& settings, ConvertReporter& reporter,
             platform::FileSystem& files, const XlsxWriter& xlsx, int start_year,
             platform::File log = platform::File(), RowObserver* observer = nullptr);

// The local year now: the year of a run that starts now.
int ThisYear();

// The run for settings.Outfile: a workbook when IsWorkbookName, else the
// text table, both starting now.
void ConvertAny(const ConvertSettings& settings, ConvertReporter& reporter,
                platform::FileSystem& files, const XlsxWriter& xlsx);

}  // namespace tessellog::workbook
