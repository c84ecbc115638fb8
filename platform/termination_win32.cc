#include "platform/termination.h"

namespace tessellog::platform {

// Windows ends a window program with a close message, which the window
// handles as any close.
FileHandle WatchTerminationRequests() {
  return kNoFile;
}

void TakeTerminationRequest(FileHandle) {}

}  // namespace tessellog::platform
