/*
 * Reports the state of one conversion as text through a sink, either as one terminal line that is
 * rewritten in place or as separate plain lines. Status and progress pass through a time limit and
 * may be dropped, while notes and errors are written in every mode, after the terminal line has
 * been cleared. The end of the file turns system error numbers into German causes.
 */
#include "cli/progress.h"

#include "platform/system_error.h"

namespace tessellog::cli {
namespace {

constexpr auto kTerminalInterval = std::chrono::milliseconds(100);
constexpr auto kLinesInterval = std::chrono::seconds(1);

}  // namespace

// The last initializer reads the member `clock_`, since the parameter has been moved from by then;
// `clock_` must therefore stay declared before `last_shown_`. Starting at the current time holds
// back the first plain line for a second.
ProgressReporter::ProgressReporter(std::string shown_name, Mode mode, Sink sink, Clock clock,
                                   Cause cause)
    : shown_name_(std::move(shown_name)),
      mode_(mode),
      sink_(std::move(sink)),
      clock_(std::move(clock)),
      cause_(std::move(cause)),
      last_shown_(clock_()) {}

// Not a mere query: a true result restarts the interval, so call it once per text and then show
// that text.
bool ProgressReporter::Due() {
  if (mode_ == Mode::kQuiet) return false;
  const auto now = clock_();
  // On a terminal the first status shows at once; later ones, and every
  // plain line, only after the interval.
  const bool due = mode_ == Mode::kTerminal ? !line_shown_ || now - last_shown_ >= kTerminalInterval
                                            : now - last_shown_ >= kLinesInterval;
  if (due) last_shown_ = now;
  return due;
}

void ProgressReporter::ShowStatus(const std::string& text) {
  if (Due()) Show(text);
}

void ProgressReporter::ShowProgress(std::uint64_t passes) {
  // The text is put together only when it will be shown.
  if (Due()) Show(ProgressText(passes));
}

void ProgressReporter::Show(const std::string& text) {
  if (mode_ == Mode::kTerminal) {
    // The carriage return goes back to the start of the line, and the escape sequence erases what
    // a longer earlier text left behind. Without a line break the next status can overwrite this
    // one.
    sink_("\r" + shown_name_ + ": " + text + "\x1b[K");
    line_shown_ = true;
  } else {
    sink_(shown_name_ + ": " + text + "\n");
  }
}

void ProgressReporter::ClearLine() {
  if (line_shown_) sink_("\r\x1b[K");
  // Makes the next terminal status due at once, even within the 100 ms, so the line returns
  // quickly after a note.
  line_shown_ = false;
}

void ProgressReporter::ShowError(const std::string& text) {
  failed_ = true;
  Note(text);
}

void ProgressReporter::ShowOpenError(OpenFailure failure, int error_number) {
  std::string_view text = OpenFailureText(failure);
  // Zero means no system error is known, so the text keeps its exclamation mark and gets no cause.
  if (error_number == 0) return ShowError(std::string(text));
  // The window's text names no cause; here the cause follows it.
  if (text.ends_with('!')) text.remove_suffix(1);
  ShowError(std::string(text) + ": " + cause_(error_number, failure == OpenFailure::kOutput));
}

void ProgressReporter::ReportFailure(const std::string& message) {
  ShowError(message + ".");
}

void ProgressReporter::Note(const std::string& text) {
  ClearLine();
  sink_("tessellog-convert: " + shown_name_ + ": " + text + "\n");
}

void ProgressReporter::Finish() {
  ClearLine();
}

std::string CauseText(int error_number, bool creating) {
  using platform::ErrorKind;
  switch (platform::KindOf(error_number)) {
    case ErrorKind::kNotFound:
    case ErrorKind::kFolderNotFound:
      // Creating fails so only when a folder of the path is missing.
      return creating ? "Ordner nicht gefunden" : "Datei nicht gefunden";
    case ErrorKind::kFileNotFound:
      return "Datei nicht gefunden";
    case ErrorKind::kIsFolder:
      return "ist ein Ordner";
    case ErrorKind::kAccessDenied:
      return "Zugriff verweigert";
    case ErrorKind::kNotAFolder:
      return "ein Teil des Pfads ist kein Ordner";
    case ErrorKind::kNameTooLong:
      return "Name zu lang";
    case ErrorKind::kLinkLoop:
      return "zu viele symbolische Verknüpfungen";
    case ErrorKind::kTooManyFiles:
      return "zu viele Dateien geöffnet";
    case ErrorKind::kReadOnly:
      return "Dateisystem ist schreibgeschützt";
    case ErrorKind::kDiskFull:
      return "kein Platz mehr auf dem Datenträger";
    case ErrorKind::kQuotaExceeded:
      return "Speicherkontingent erschöpft";
    case ErrorKind::kBusy:
      return "Datei ist belegt";
    case ErrorKind::kLocked:
    case ErrorKind::kShareRefused:
      return "Datei ist gesperrt";
    case ErrorKind::kNoDevice:
      return "Gerät nicht erreichbar";
    case ErrorKind::kInvalidName:
      return "ungültiger Dateiname";
    case ErrorKind::kDeviceError:
      return "Lese- oder Schreibfehler des Datenträgers";
    case ErrorKind::kFileTooBig:
      return "Datei zu groß für das Dateisystem";
    case ErrorKind::kPipeClosed:
      return "der Empfänger hat die Verbindung geschlossen";
    case ErrorKind::kConnectionLost:
      return "Verbindung zum Netzlaufwerk verloren";
    case ErrorKind::kOther:
      break;
  }
  // WithCause() compares against exactly this wording, so change both together.
  return "I/O-Fehler " + std::to_string(error_number);
}

std::string WithCause(const std::string& message, int error_number) {
  const std::string bare = "I/O-Fehler " + std::to_string(error_number);
  // Only a message that is nothing but the bare number gets a cause; one with wording of its own
  // stays as it is.
  if (error_number == 0 || message != bare) return message;
  const std::string cause = CauseText(error_number, false);
  // An error of no known kind yields the bare text again, which would otherwise appear twice.
  return cause == bare ? message : message + ": " + cause;
}

}  // namespace tessellog::cli
