// The functions of libxlsxwriter that the workbook writer calls, reached
// through a table: the converter loads the library with a module of its own
// when a table is a workbook, so that every other run starts without it (it
// and the libraries it needs took 3 ms of each start, 40 % of a start).
// The window and the Windows programs link it.
#pragma once

#include <xlsxwriter.h>

namespace tessellog::workbook {

struct XlsxWriter {
  decltype(&::chart_add_series) chart_add_series;
  decltype(&::chart_axis_get) chart_axis_get;
  decltype(&::chart_axis_set_name) chart_axis_set_name;
  decltype(&::chart_axis_set_num_format) chart_axis_set_num_format;
  decltype(&::chart_legend_set_position) chart_legend_set_position;
  decltype(&::chart_series_set_categories) chart_series_set_categories;
  decltype(&::chart_series_set_line) chart_series_set_line;
  decltype(&::chart_series_set_name) chart_series_set_name;
  decltype(&::chart_series_set_values) chart_series_set_values;
  decltype(&::chart_title_set_name) chart_title_set_name;
  decltype(&::format_set_bold) format_set_bold;
  decltype(&::format_set_num_format) format_set_num_format;
  decltype(&::workbook_add_chart) workbook_add_chart;
  decltype(&::workbook_add_format) workbook_add_format;
  decltype(&::workbook_add_worksheet) workbook_add_worksheet;
  decltype(&::workbook_close) workbook_close;
  decltype(&::workbook_new_opt) workbook_new_opt;
  decltype(&::worksheet_autofilter) worksheet_autofilter;
  decltype(&::worksheet_freeze_panes) worksheet_freeze_panes;
  decltype(&::worksheet_insert_chart_opt) worksheet_insert_chart_opt;
  decltype(&::worksheet_set_column) worksheet_set_column;
  decltype(&::worksheet_write_number) worksheet_write_number;
  decltype(&::worksheet_write_string) worksheet_write_string;
};

// The library linked into this program (tessellog_xlsxwriter_linked).
const XlsxWriter& LinkedXlsxWriter();

// The module that holds the library for the converter, and its function
// that returns the table: TessellogXlsxWriter.
inline constexpr char kXlsxWriterModule[] = "tessellog-xlsx";
inline constexpr char kXlsxWriterFunction[] = "TessellogXlsxWriter";
using XlsxWriterFunction = const XlsxWriter* (*)();

}  // namespace tessellog::workbook
