#include "platform/file.h"

#include <cstdio>

#include "platform/system_error.h"

namespace tessellog::platform {
namespace {

int first_output_failure = 0;

// The stream operation `succeeded`, or the error number of its failure.
int Outcome(bool succeeded) {
  if (succeeded) return 0;
  const int error = LastStreamError();
  return error != 0 ? error : IoErrorNumber();
}

}  // namespace

bool ReadAll(File& file, std::string& text, std::size_t limit) {
  text.clear();
  char buffer[8192];
  for (;;) {
    std::size_t got = 0;
    if (file.Read(buffer, sizeof buffer, got) != 0) return false;
    if (got == 0) return true;
    text.append(buffer, got);
    if (text.size() > limit) return false;
  }
}

int WriteStandardOutput(std::string_view text) {
  ClearStreamError();
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  const int error = Outcome(written && std::fflush(stdout) == 0);
  if (first_output_failure == 0) first_output_failure = error;
  return error;
}

int CloseStandardOutput() {
  int error = first_output_failure;
  ClearStreamError();
  if (error == 0) error = Outcome(std::fflush(stdout) == 0);
  if (error == 0 && std::ferror(stdout) != 0) error = IoErrorNumber();
  // Nothing is left to write by now: a close that fails only because there
  // was no stream to close lost nothing.
  ClearStreamError();
  if (std::fclose(stdout) != 0 && error == 0 && !IsClosedStreamError(LastStreamError())) {
    error = Outcome(false);
  }
  return error;
}

}  // namespace tessellog::platform
