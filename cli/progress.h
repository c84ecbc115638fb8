// How tessellog-convert shows a run on standard error.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "engine/convert.h"

namespace tessellog::cli {

class ProgressReporter : public ConvertReporter {
 public:
  enum class Mode {
    kQuiet,     // nothing but errors and notes
    kTerminal,  // one line rewritten in place, at most every 100 ms
    kLines,     // a plain line at most once a second
  };
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Sink = std::function<void(std::string_view)>;
  // The German cause of a failed open (creating false) or create.
  using Cause = std::function<std::string(int error_number, bool creating)>;

  // `shown_name` is the log's name as it may reach a terminal.
  ProgressReporter(std::string shown_name, Mode mode, Sink sink, Clock clock, Cause cause);

  void ShowStatus(const std::string& text) override;
  // Builds the counter text only when it will be shown.
  void ShowProgress(std::uint64_t passes) override;
  // Prints "tessellog-convert: LOG: TEXT" and marks the run as failed.
  void ShowError(const std::string& text) override;
  // The window's text with the cause in place of its "!".
  void ShowOpenError(OpenFailure failure, int error_number) override;
  // Prints an error that left the run, with the full stop of an error box.
  void ReportFailure(const std::string& message);
  // Prints "tessellog-convert: LOG: TEXT" without failing the run.
  void Note(const std::string& text);
  // Ends the progress line; call once the run is over.
  void Finish();

  bool Failed() const { return failed_; }

 private:
  // Whether a status shown now would be seen; takes the time when it would.
  bool Due();
  void Show(const std::string& text);
  void ClearLine();

  std::string shown_name_;
  Mode mode_;
  Sink sink_;
  Clock clock_;
  Cause cause_;
  std::chrono::steady_clock::time_point last_shown_;
  bool line_shown_ = false;
  bool failed_ = false;
};

// What went wrong, in German, for the error number of a failed open
// (`creating` false) or create: "Datei nicht gefunden", "ist ein Ordner",
// "Zugriff verweigert", ...
std::string CauseText(int error_number, bool creating);

// An error message of the engine with the cause of its system error number
// named when the message is the bare "I/O-Fehler <number>" and the number
// is one CauseText knows: "I/O-Fehler 28: kein Platz mehr auf dem
// Datenträger". Every other message is returned as it is.
std::string WithCause(const std::string& message, int error_number);

}  // namespace tessellog::cli
