/*
 * Gathers the addresses of the linked libxlsxwriter functions into one table, so whatever contains
 * this code must itself link the library.
 */
#include "workbook/xlsxwriter_api.h"

namespace tessellog::workbook {

const XlsxWriter& LinkedXlsxWriter() {
  // The entries are matched by position, so they must keep the member order of XlsxWriter;
  // swapping chart_axis_set_name and chart_axis_set_num_format, whose signatures are alike, would
  // still compile.
  static const XlsxWriter functions{
      &::chart_add_series,          &::chart_axis_get,
      &::chart_axis_set_name,       &::chart_axis_set_num_format,
      &::chart_legend_set_position, &::chart_series_set_categories,
      &::chart_series_set_line,     &::chart_series_set_name,
      &::chart_series_set_values,   &::chart_title_set_name,
      &::format_set_bold,           &::format_set_num_format,
      &::workbook_add_chart,        &::workbook_add_format,
      &::workbook_add_worksheet,    &::workbook_close,
      &::workbook_new_opt,          &::worksheet_autofilter,
      &::worksheet_freeze_panes,    &::worksheet_insert_chart_opt,
      &::worksheet_set_column,      &::worksheet_write_number,
      &::worksheet_write_string,
  };
  // The table is static, so callers may keep the reference and must not free it.
  return functions;
}

}  // namespace tessellog::workbook
