#include "io_failure.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <cerrno>
#endif

namespace tessellog {

std::string IoMessage(const IoFailure& failure) {
  if (failure.IsEndOfFile()) return "Lesen nach Dateiende (EOF)";
  // Grouped by meaning: what the user can do about it. The numbers are
  // those of the platform's file layer (platform_file.h).
  switch (failure.ErrorNumber()) {
#ifdef _WIN32
    case ERROR_FILE_NOT_FOUND:
      return "Datei nicht gefunden";
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
      return "Ungültiger Dateiname";
    case ERROR_TOO_MANY_OPEN_FILES:
      return "Zu viele Dateien geöffnet";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "Dateizugriff verweigert";
#else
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
#endif
    default:
      return "I/O-Fehler " + std::to_string(failure.ErrorNumber());
  }
}

}  // namespace tessellog
