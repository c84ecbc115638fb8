// The fault seam of platform_file.h, shared by its POSIX and Win32 twins.
#pragma once

#include "platform_file.h"

namespace tessellog::platform {

// True when this call of `op` is the one armed to fail; `error_number` is
// then the number it must fail with. Each twin asks before doing the work.
bool Faulted(FileOp op, int& error_number);

}  // namespace tessellog::platform
