// What tessellog-convert needs from the operating system beyond the file
// layer: the standard streams and the clock.
// system_posix.cc implements it; a Windows twin sits beside it. No other file
// of the converter calls the system directly.
#pragma once

#include <string>

#include "command_line.h"
#include "file.h"

namespace tessellog::cli::system {

enum class Stream { kInput = 0, kOutput = 1, kError = 2 };

// Opens the null device in place of each standard stream that is closed, so
// that no file opened later takes its place (a table that got the number of
// standard error would receive the progress lines). Call it before anything
// else is opened. Returns, per stream, whether it was closed.
struct ClosedStreams {
  bool input = false, output = false, error = false;
};
ClosedStreams OpenClosedStandardStreams();

bool IsTerminal(Stream stream);
// True when the stream is a folder, which cannot be read as a log.
bool IsFolder(Stream stream);

// True when both streams are the same file, pipe or terminal.
bool SameFile(Stream a, Stream b);
// True when the stream is the file `name` names (by any spelling or link).
bool IsFile(Stream stream, const std::string& name);

// A handle of its own on the stream, for a run to take over and close while
// the stream itself stays open; a closed File when none can be had.
platform::File DuplicateStream(Stream stream);

// The local date and time now.
StartTime LocalNow();

}  // namespace tessellog::cli::system
