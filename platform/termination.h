// Requests to end the process (a logout, kill, Ctrl+C in a terminal) as
// something an event loop can watch, so that a program ends as if its
// window were closed instead of losing what it would save on the way out.
#pragma once

#include "platform/file.h"

namespace tessellog::platform {

// Once per process: from now on, SIGTERM, SIGINT and SIGHUP no longer end
// the process, but each makes the returned handle readable (a socket, for
// a notifier of the event loop to watch). kNoFile where the system has no
// such signals, or when the socket cannot be made: the signals then keep
// their usual effect.
FileHandle WatchTerminationRequests();

// Takes one request from the handle, once the loop saw it readable.
void TakeTerminationRequest(FileHandle requests);

}  // namespace tessellog::platform
