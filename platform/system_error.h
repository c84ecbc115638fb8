// What an error number of the file layer means to a user. The numbers are
// the operating system's own; this is the one place that tells them apart,
// so that the texts built on it (the engine's messages, the converter's
// causes) hold on every system.
#pragma once

namespace tessellog::platform {

enum class ErrorKind {
  kNotFound,        // no such file, or a folder of its path is missing (POSIX)
  kFileNotFound,    // no such file in its folder (Windows)
  kFolderNotFound,  // a folder of its path is missing (Windows)
  kNotAFolder,      // a part of the path is no folder
  kNameTooLong,
  kLinkLoop,  // too many symbolic links
  kIsFolder,
  kAccessDenied,  // no permission, or not allowed
  kTooManyFiles,  // for this process or the whole system
  kReadOnly,      // a read-only file system
  kDiskFull,
  kQuotaExceeded,
  kBusy,    // in use: the log itself, a running program
  kLocked,  // held by another handle
  // Held by another handle, which the system refuses as access (Windows'
  // share modes).
  kShareRefused,
  kInvalidName,     // a name the system does not allow (Windows)
  kNoDevice,        // a device or FIFO end that is not there
  kDeviceError,     // the disk or device failed to read or write
  kFileTooBig,      // larger than the file system allows
  kPipeClosed,      // the reading end of a pipe has gone
  kConnectionLost,  // a network file system's server went away
  kOther,
};

ErrorKind KindOf(int error_number);

// The error number of a failure the system gave no number for (an I/O
// error).
int IoErrorNumber();

// The error number of memory that could not be had.
int OutOfMemoryErrorNumber();

// The error number that the C library's last failed stream operation left
// (errno, or on Windows the system's own number behind it); 0 when it left
// none since ClearStreamError().
void ClearStreamError();
int LastStreamError();
// Whether `error_number` says that there was no stream at all (a standard
// stream closed when the program started).
bool IsClosedStreamError(int error_number);

}  // namespace tessellog::platform
