// Logs made in code, record by record.
#pragma once

#include <cstddef>

#include "engine/log_record.h"
#include "test_support/file_contents.h"

namespace tessellog::testing {

// The bytes of one record of `record_size` (4 or 5) bytes.
Bytes Encoded(const LogRecord& record, std::size_t record_size);

// The same from its fields; Pos below 64, Shock below 1024.
Bytes Record4(unsigned pos, unsigned shock, unsigned temp, unsigned lum);
Bytes Record5(unsigned pos, unsigned shock, unsigned temp, unsigned lum);

inline const Bytes kEndMarker4 = {255, 255, 255, 255};
inline const Bytes kEndMarker5 = {255, 255, 255, 255, 255};

}  // namespace tessellog::testing
