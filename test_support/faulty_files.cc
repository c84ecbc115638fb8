/*
 * Passes file calls on to the system's files, except for one chosen call that returns an error
 * number instead. Inject arms the fault; each operation that can fail asks Faulted first, which
 * counts down the matching calls and disarms itself when it strikes. The tables pair system error
 * numbers with the messages expected for them, separately for Windows and POSIX because the
 * numbers differ.
 */
#include "test_support/faulty_files.h"

#ifdef _WIN32
#include "common/windows_api.h"
#else
#include <cerrno>
#endif

namespace tessellog::testing {

#ifdef _WIN32
// Several numbers may share a message. A number without one appears in the text itself, as
// ERROR_CRC, which is 23, in "I/O-Fehler 23".
const std::vector<SystemError> kSystemErrors = {
    {ERROR_FILE_NOT_FOUND, "Datei nicht gefunden"},
    {ERROR_PATH_NOT_FOUND, "Ungültiger Dateiname"},
    {ERROR_INVALID_NAME, "Ungültiger Dateiname"},
    {ERROR_BAD_PATHNAME, "Ungültiger Dateiname"},
    {ERROR_FILENAME_EXCED_RANGE, "Ungültiger Dateiname"},
    {ERROR_DIRECTORY, "Ungültiger Dateiname"},
    {ERROR_TOO_MANY_OPEN_FILES, "Zu viele Dateien geöffnet"},
    {ERROR_ACCESS_DENIED, "Dateizugriff verweigert"},
    {ERROR_SHARING_VIOLATION, "Dateizugriff verweigert"},
    {ERROR_LOCK_VIOLATION, "Dateizugriff verweigert"},
    {ERROR_CRC, "I/O-Fehler 23"},
    {ERROR_DISK_FULL, "I/O-Fehler 112"},
    {100, "I/O-Fehler 100"},
};
const int kDiskError = ERROR_CRC;
#else
// The numbers spelled out in the texts, 5 for EIO and 28 for ENOSPC, must match the platform's
// values.
const std::vector<SystemError> kSystemErrors = {
    {ENOENT, "Datei nicht gefunden"},
    {ENOTDIR, "Ungültiger Dateiname"},
    {ENAMETOOLONG, "Ungültiger Dateiname"},
    {EMFILE, "Zu viele Dateien geöffnet"},
    {ENFILE, "Zu viele Dateien geöffnet"},
    {EACCES, "Dateizugriff verweigert"},
    {EPERM, "Dateizugriff verweigert"},
    {EIO, "I/O-Fehler 5"},
    {ENOSPC, "I/O-Fehler 28"},
    {100, "I/O-Fehler 100"},  // a real errno, not end of file
};
const int kDiskError = EIO;
#endif
// Built at start-up, so static initializers in other source files cannot rely on it yet.
const std::string kDiskErrorMessage = "I/O-Fehler " + std::to_string(kDiskError);

// An `nth` below 1 arms nothing, and also drops a fault armed earlier.
void FaultyFiles::Inject(Op op, int nth, int error_number) {
  armed_ = nth >= 1;
  op_ = op;
  countdown_ = nth;
  error_number_ = error_number;
}

// Calls of other operations leave the countdown alone. With nth = 3 the first two matching calls
// take it to 2 and 1 and pass; the third takes it to 0 and fails.
bool FaultyFiles::Faulted(Op op, int& error_number) {
  if (!armed_ || op_ != op) return false;
  if (--countdown_ > 0) return false;
  // Disarming makes the fault strike once, so later calls work again, and it is what Pending
  // reports.
  armed_ = false;
  error_number = error_number_;
  return true;
}

int FaultyFiles::OpenForReading(const std::string& name, platform::FileHandle& handle) {
  // Set before the fault check, so that a failed open never leaves an old handle with the caller.
  handle = platform::kNoFile;
  int error_number = 0;
  if (Faulted(Op::kOpen, error_number)) return error_number;
  return system_.OpenForReading(name, handle);
}

int FaultyFiles::CreateForWriting(const std::string& name, const platform::MustDiffer& must_differ,
                                  platform::FileHandle& handle) {
  handle = platform::kNoFile;
  int error_number = 0;
  if (Faulted(Op::kOpen, error_number)) return error_number;
  return system_.CreateForWriting(name, must_differ, handle);
}

int FaultyFiles::Read(platform::FileHandle handle, void* buffer, std::size_t size,
                      std::size_t& got) {
  got = 0;
  int error_number = 0;
  if (Faulted(Op::kRead, error_number)) return error_number;
  return system_.Read(handle, buffer, size, got);
}

int FaultyFiles::Write(platform::FileHandle handle, const void* data, std::size_t size,
                       std::size_t& written) {
  written = 0;
  int error_number = 0;
  if (Faulted(Op::kWrite, error_number)) return error_number;
  return system_.Write(handle, data, size, written);
}

// Has no Op of its own, like Truncate, so no fault can be injected here and no countdown moves.
int FaultyFiles::WritePosition(platform::FileHandle handle, std::uint64_t& position) {
  return system_.WritePosition(handle, position);
}

int FaultyFiles::Truncate(platform::FileHandle handle, std::uint64_t size) {
  return system_.Truncate(handle, size);
}

int FaultyFiles::Reserve(platform::FileHandle handle, std::uint64_t offset, std::uint64_t size) {
  int error = 0;
  if (Faulted(Op::kReserve, error)) return error;
  error = system_.Reserve(handle, offset, size);
  // Counts only what the system granted; an injected or real failure leaves the number as it was.
  if (error == 0) ++reservations_;
  return error;
}

int FaultyFiles::FileSize(platform::FileHandle handle, std::uint64_t& size) {
  size = 0;
  int error_number = 0;
  if (Faulted(Op::kSize, error_number)) return error_number;
  return system_.FileSize(handle, size);
}

int FaultyFiles::Close(platform::FileHandle handle) {
  int error_number = 0;
  const bool faulted = Faulted(Op::kClose, error_number);
  // The real close runs even when the fault strikes, or the test itself would leak the handle. The
  // injected number then takes precedence over the real result.
  const int closed = system_.Close(handle);
  return faulted ? error_number : closed;
}

}  // namespace tessellog::testing
