/*
 * Maps a failure inside a run to the German text shown for it, by the kind of system error behind
 * it.
 */
#include "engine/io_failure.h"

#include "platform/system_error.h"

namespace tessellog {

std::string IoMessage(const IoFailure& failure) {
  // Tested first, as an end-of-file failure carries error number 0, which says nothing about its
  // cause.
  if (failure.IsEndOfFile()) return "Lesen nach Dateiende (EOF)";
  // Grouped by meaning: what the user can do about it.
  switch (platform::KindOf(failure.ErrorNumber())) {
    case platform::ErrorKind::kNotFound:
    case platform::ErrorKind::kFileNotFound:
      return "Datei nicht gefunden";
    case platform::ErrorKind::kFolderNotFound:
    case platform::ErrorKind::kNotAFolder:
    case platform::ErrorKind::kNameTooLong:
    case platform::ErrorKind::kInvalidName:
      return "Ungültiger Dateiname";
    case platform::ErrorKind::kTooManyFiles:
      return "Zu viele Dateien geöffnet";
    case platform::ErrorKind::kAccessDenied:
    case platform::ErrorKind::kShareRefused:
      return "Dateizugriff verweigert";
    // Other kinds keep their number, so the text still tells them apart.
    default:
      return "I/O-Fehler " + std::to_string(failure.ErrorNumber());
  }
}

}  // namespace tessellog
