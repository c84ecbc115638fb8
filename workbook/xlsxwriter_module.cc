// The module tessellog-xlsx: libxlsxwriter for the converter, which loads it
// only for a workbook.
#include "workbook/xlsxwriter_api.h"

// The module's entry (kXlsxWriterFunction), the one name it shows.
extern "C" __attribute__((visibility("default"))) const tessellog::workbook::XlsxWriter*
TessellogXlsxWriter() {
  return &tessellog::workbook::LinkedXlsxWriter();
}
