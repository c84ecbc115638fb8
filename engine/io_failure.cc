#include "io_failure.h"

#include <cerrno>

namespace tessellog {

std::string IoMessage(const IoFailure& failure) {
  if (failure.IsEndOfFile()) return "Lesen nach Dateiende (EOF)";
  // Grouped by meaning: what the user can do about it.
  switch (failure.ErrorNumber()) {
    case ENOENT:
      return "Datei nicht gefunden";
    case ENOTDIR:
    case ENAMETOOLONG:
      return "Ungültiger Dateiname";
    case EMFILE:
    case ENFILE:
      return "Zu viele Dateien geöffnet";
    case EACCES:
    case EPERM:
      return "Dateizugriff verweigert";
    default:
      return "I/O-Fehler " + std::to_string(failure.ErrorNumber());
  }
}

}  // namespace tessellog
