#include "progress.h"

namespace tessellog::cli {
namespace {

constexpr auto kTerminalInterval = std::chrono::milliseconds(100);
constexpr auto kLinesInterval = std::chrono::seconds(1);

}  // namespace

ProgressReporter::ProgressReporter(std::string log_name, Mode mode, Sink sink, Clock clock)
    : log_name_(std::move(log_name)),
      mode_(mode),
      sink_(std::move(sink)),
      clock_(std::move(clock)),
      last_shown_(clock_()) {}

void ProgressReporter::ShowStatus(const std::string& text) {
  if (mode_ == Mode::kQuiet) return;
  const auto now = clock_();
  if (mode_ == Mode::kTerminal) {
    // The first status shows at once; later ones only after the interval.
    if (line_shown_ && now - last_shown_ < kTerminalInterval) return;
    sink_("\r" + log_name_ + ": " + text + "\x1b[K");
    line_shown_ = true;
  } else {
    if (now - last_shown_ < kLinesInterval) return;
    sink_(log_name_ + ": " + text + "\n");
  }
  last_shown_ = now;
}

void ProgressReporter::ClearLine() {
  if (line_shown_) sink_("\r\x1b[K");
  line_shown_ = false;
}

void ProgressReporter::ShowError(const std::string& text) {
  failed_ = true;
  ClearLine();
  sink_("tessellog-convert: " + log_name_ + ": " + text + "\n");
}

void ProgressReporter::ReportFailure(const std::string& message) {
  ShowError(message + ".");
}

void ProgressReporter::Finish() {
  ClearLine();
}

}  // namespace tessellog::cli
