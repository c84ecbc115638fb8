// How tessellog-convert shows a run on standard error.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "convert.h"

namespace tessellog::cli {

class ProgressReporter : public ConvertReporter {
 public:
  enum class Mode {
    kQuiet,     // nothing but errors
    kTerminal,  // one line rewritten in place, at most every 100 ms
    kLines,     // a plain line at most once a second
  };
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Sink = std::function<void(std::string_view)>;

  ProgressReporter(std::string log_name, Mode mode, Sink sink, Clock clock);

  void ShowStatus(const std::string& text) override;
  // Prints "tessellog-convert: LOG: TEXT" and marks the run as failed.
  void ShowError(const std::string& text) override;
  // Prints an error that left the run, with the full stop of an error box.
  void ReportFailure(const std::string& message);
  // Ends the progress line; call once the run is over.
  void Finish();

  bool Failed() const { return failed_; }

 private:
  void ClearLine();

  std::string log_name_;
  Mode mode_;
  Sink sink_;
  Clock clock_;
  std::chrono::steady_clock::time_point last_shown_;
  bool line_shown_ = false;
  bool failed_ = false;
};

}  // namespace tessellog::cli
