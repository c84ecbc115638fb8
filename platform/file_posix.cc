// POSIX implementation of the file door. Linux has no share modes: the
// "output must not be the open log" rule is enforced by comparing device and
// inode before the output is emptied, and the holding rules by advisory
// whole-file locks (flock), taken without waiting and only on regular files:
// pipes and devices are not damaged by a second writer, and /dev/null must
// stay usable by any number of runs.
#include <fcntl.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sched.h>
#include <sys/vfs.h>
#endif
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/file.h"
#include "platform/system_error.h"

namespace tessellog::platform {
namespace {

FileIdentity IdentityOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// Opens without waiting for the other end of a FIFO (or a device's
// carrier) unless told to `wait`, then makes the handle blocking again for
// its reads and writes.
int OpenRaw(const std::string& name, int flags, File& file, bool wait = false) {
  if (name.empty()) return ENOENT;
  int fd;
  do {
    fd = ::open(name.c_str(), flags | (wait ? 0 : O_NONBLOCK) | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  File opened(fd);
  const int status = wait ? 0 : ::fcntl(fd, F_GETFL);
  if (!wait && (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1)) return errno;
  file = std::move(opened);
  return 0;
}

// Takes a lock on a regular file without waiting. Only a lock held by
// another handle refuses; a file system without locks (some network file
// systems) is used unlocked rather than not at all.
int Lock(FileHandle fd, int operation) {
  int result;
  do {
    result = ::flock(fd, operation | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  return result != 0 && errno == EWOULDBLOCK ? EWOULDBLOCK : 0;
}

class PosixFiles final : public FileSystem {
 public:
  explicit PosixFiles(bool wait_for_writers) : wait_for_writers_(wait_for_writers) {}

  int OpenForReading(const std::string& name, FileHandle& handle) override {
    handle = kNoFile;
    File file;
    // A FIFO is opened as cat opens it, waiting for its writer; opened
    // without waiting, it could be read before the writer comes, which
    // reads as its end, and the writer would then wait for a reader in
    // vain. Only a FIFO: a device may wait for its carrier.
    struct stat named;
    const bool wait =
        wait_for_writers_ && ::stat(name.c_str(), &named) == 0 && S_ISFIFO(named.st_mode);
    if (int error = OpenRaw(name, O_RDONLY, file, wait)) return error;
    struct stat st;
    if (::fstat(file.get(), &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (S_ISREG(st.st_mode)) {
      if (int error = Lock(file.get(), LOCK_SH)) return error;
    }
    handle = file.Release();
    return 0;
  }

  int CreateForWriting(const std::string& name, const MustDiffer& must_differ,
                       FileHandle& handle) override {
    handle = kNoFile;
    // No O_TRUNC: the file may turn out to be the log itself, or taken.
    File file;
    if (int error = OpenRaw(name, O_WRONLY | O_CREAT, file)) return error;
    struct stat out_st, other_st;
    if (::fstat(file.get(), &out_st) != 0) return errno;
    if (must_differ.open != kNoFile && ::fstat(must_differ.open, &other_st) == 0 &&
        out_st.st_dev == other_st.st_dev && out_st.st_ino == other_st.st_ino) {
      return EBUSY;
    }
    if (must_differ.known != nullptr && must_differ.known->contains(IdentityOf(out_st))) {
      return EBUSY;
    }
    // Devices and pipes cannot be truncated and need not be.
    if (S_ISREG(out_st.st_mode)) {
      if (int error = Lock(file.get(), LOCK_EX)) return error;
      if (out_st.st_size != 0 && ::ftruncate(file.get(), 0) != 0) return errno;
    }
    handle = file.Release();
    return 0;
  }

  int Read(FileHandle handle, void* buffer, std::size_t size, std::size_t& got) override {
    got = 0;
    ssize_t n;
    do {
      n = ::read(handle, buffer, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return errno;
    got = static_cast<std::size_t>(n);
    return 0;
  }

  int Write(FileHandle handle, const void* data, std::size_t size, std::size_t& written) override {
    written = 0;
    const char* p = static_cast<const char*>(data);
    while (written < size) {
      const ssize_t n = ::write(handle, p + written, size - written);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      if (n == 0) return EIO;  // no progress and no reason: do not spin
      written += static_cast<std::size_t>(n);
    }
    return 0;
  }

  int WritePosition(FileHandle handle, std::uint64_t& position) override {
    position = 0;
    const int flags = ::fcntl(handle, F_GETFL);
    if (flags == -1) return errno;
    off_t at;
    if ((flags & O_APPEND) != 0) {
      struct stat st;
      if (::fstat(handle, &st) != 0) return errno;
      if (!S_ISREG(st.st_mode)) return ESPIPE;
      at = st.st_size;
    } else {
      at = ::lseek(handle, 0, SEEK_CUR);
      if (at == -1) return errno;
    }
    position = static_cast<std::uint64_t>(at);
    return 0;
  }

  int Truncate(FileHandle handle, std::uint64_t size) override {
    int result;
    do {
      result = ::ftruncate(handle, static_cast<off_t>(size));
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
  }

  int Reserve(FileHandle handle, std::uint64_t offset, std::uint64_t size) override {
#ifdef __linux__
    // Blocks set aside this way are written without the per-block bookkeeping
    // of delayed allocation, a good part of a write's cost on ext4. Only
    // there: on tmpfs, for one, the room is memory that is cleared first,
    // which makes the writes slower (measured).
    struct statfs volume;
    if (::fstatfs(handle, &volume) != 0) return errno;
    if (volume.f_type != EXT4_SUPER_MAGIC) return ENOTSUP;
    int result;
    do {
      result = ::fallocate(handle, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                           static_cast<off_t>(size));
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
#else
    (void)handle, (void)offset, (void)size;
    return ENOTSUP;
#endif
  }

  int FileSize(FileHandle handle, std::uint64_t& size) override {
    size = 0;
    struct stat st;
    if (::fstat(handle, &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) {
      size = kUnknownSize;
    } else {
      size = st.st_size < 0 ? 0 : static_cast<std::uint64_t>(st.st_size);
    }
    return 0;
  }

  int Close(FileHandle handle) override {
    // Never retried on EINTR: on Linux the descriptor is gone either way.
    return ::close(handle) == 0 ? 0 : errno;
  }

  bool TakesWritesFromAnotherThread() const override {
    return true;
  }
  bool TakesReadsFromAnotherThread() const override {
    return true;
  }

 private:
  bool wait_for_writers_;
};

}  // namespace

void PrepareProcess() {
  std::signal(SIGXFSZ, SIG_IGN);
}

unsigned UsableProcessors() {
#ifdef __linux__
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    return count > 0 ? static_cast<unsigned>(count) : 1u;
  }
#endif
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1u;
}

FileSystem& SystemFiles() {
  static PosixFiles files(false);
  return files;
}

FileSystem& SystemFilesWaitingForWriters() {
  static PosixFiles files(true);
  return files;
}

int IdentityOf(FileHandle handle, FileIdentity& identity) {
  struct stat st;
  if (::fstat(handle, &st) != 0) return errno;
  identity = IdentityOf(st);
  return 0;
}

ErrorKind KindOf(int error_number) {
  switch (error_number) {
    case ENOENT:
      return ErrorKind::kNotFound;
    case ENOTDIR:
      return ErrorKind::kNotAFolder;
    case ENAMETOOLONG:
      return ErrorKind::kNameTooLong;
    case ELOOP:
      return ErrorKind::kLinkLoop;
    case EISDIR:
      return ErrorKind::kIsFolder;
    case EACCES:
    case EPERM:
      return ErrorKind::kAccessDenied;
    case EMFILE:
    case ENFILE:
      return ErrorKind::kTooManyFiles;
    case EROFS:
      return ErrorKind::kReadOnly;
    case ENOSPC:
      return ErrorKind::kDiskFull;
    case EDQUOT:
      return ErrorKind::kQuotaExceeded;
    case EBUSY:
    case ETXTBSY:
      return ErrorKind::kBusy;
    case EAGAIN:  // also EWOULDBLOCK: a lock that another handle holds
      return ErrorKind::kLocked;
    case ENXIO:
    case ENODEV:
      return ErrorKind::kNoDevice;
    case EIO:
      return ErrorKind::kDeviceError;
    case EFBIG:
      return ErrorKind::kFileTooBig;
    case EPIPE:
      return ErrorKind::kPipeClosed;
    case ESTALE:
    case ENOTCONN:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
      return ErrorKind::kConnectionLost;
    default:
      return ErrorKind::kOther;
  }
}

int IoErrorNumber() {
  return EIO;
}

int OutOfMemoryErrorNumber() {
  return ENOMEM;
}

void ClearStreamError() {
  errno = 0;
}

int LastStreamError() {
  return errno;
}

bool IsClosedStreamError(int error_number) {
  return error_number == EBADF;
}

}  // namespace tessellog::platform
