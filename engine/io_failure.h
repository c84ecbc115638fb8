// An input/output failure inside a run, before it is turned into the user's
// message. Reading past the end of the log is kept apart from the system's
// error numbers, which may take any value (100 included).
#pragma once

#include <exception>
#include <string>

namespace tessellog {

class IoFailure : public std::exception {
 public:
  static IoFailure EndOfFile() { return IoFailure(true, 0); }
  static IoFailure System(int error_number) { return IoFailure(false, error_number); }

  bool IsEndOfFile() const { return end_of_file_; }
  int ErrorNumber() const { return error_number_; }
  const char* what() const noexcept override { return "I/O failure"; }

 private:
  IoFailure(bool end_of_file, int error_number)
      : end_of_file_(end_of_file), error_number_(error_number) {}
  bool end_of_file_;
  int error_number_;
};

// The German text the user sees for `failure`, without the final full stop:
// "Lesen nach Dateiende (EOF)", "Datei nicht gefunden", "Ungültiger
// Dateiname", "Zu viele Dateien geöffnet", "Dateizugriff verweigert" or
// "I/O-Fehler <number>".
std::string IoMessage(const IoFailure& failure);

}  // namespace tessellog
