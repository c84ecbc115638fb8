// POSIX implementation of the file door. Linux has no share modes, so the
// "output must not be the open log" rule is enforced by comparing device and
// inode before the output is emptied.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform_fault.h"
#include "platform_file.h"

namespace tessellog::platform {
namespace {

int OpenRaw(const std::string& name, int flags, FileHandle& handle) {
  handle = kNoFile;
  if (name.empty()) return ENOENT;
  int error_number = 0;
  if (Faulted(FileOp::kOpen, error_number)) return error_number;
  int fd;
  do {
    fd = ::open(name.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  handle = fd;
  return 0;
}

}  // namespace

int OpenForReading(const std::string& name, FileHandle& handle) {
  FileHandle fd;
  if (int error = OpenRaw(name, O_RDONLY, fd)) return error;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return EISDIR;
  }
  handle = fd;
  return 0;
}

int CreateForWriting(const std::string& name, FileHandle must_differ, FileHandle& handle) {
  // No O_TRUNC: the file may turn out to be the log itself.
  FileHandle fd;
  if (int error = OpenRaw(name, O_WRONLY | O_CREAT, fd)) return error;
  struct stat out_st, other_st;
  if (::fstat(fd, &out_st) != 0) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  if (must_differ != kNoFile && ::fstat(must_differ, &other_st) == 0 &&
      out_st.st_dev == other_st.st_dev && out_st.st_ino == other_st.st_ino) {
    ::close(fd);
    return EBUSY;
  }
  // Devices and pipes cannot be truncated and need not be.
  if (S_ISREG(out_st.st_mode) && out_st.st_size != 0 && ::ftruncate(fd, 0) != 0) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  handle = fd;
  return 0;
}

int Read(FileHandle handle, void* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  int error_number = 0;
  if (Faulted(FileOp::kRead, error_number)) return error_number;
  ssize_t n;
  do {
    n = ::read(handle, buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return errno;
  got = static_cast<std::size_t>(n);
  return 0;
}

int Write(FileHandle handle, const void* data, std::size_t size) {
  int error_number = 0;
  if (Faulted(FileOp::kWrite, error_number)) return error_number;
  // Where this write begins; -1 for a pipe or terminal, which have no
  // position.
  const off_t start = ::lseek(handle, 0, SEEK_CUR);
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(handle, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // no progress and no reason (n == 0): do not spin
      error_number = n < 0 ? errno : EIO;
      // A full disk takes part of the data and refuses the rest. Take that
      // part back, so that the file never ends inside a line: a cut-off
      // row would pass for a row with other values.
      if (p != data && start >= 0) {
        while (::ftruncate(handle, start) != 0 && errno == EINTR) {
        }
      }
      return error_number;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

int FileSize(FileHandle handle, std::uint64_t& size) {
  size = 0;
  int error_number = 0;
  if (Faulted(FileOp::kSize, error_number)) return error_number;
  struct stat st;
  if (::fstat(handle, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) {
    size = kUnknownSize;
  } else {
    size = st.st_size < 0 ? 0 : static_cast<std::uint64_t>(st.st_size);
  }
  return 0;
}

int Close(FileHandle handle) {
  int error_number = 0;
  const bool faulted = Faulted(FileOp::kClose, error_number);
  // Never retried on EINTR: on Linux the descriptor is gone either way.
  if (::close(handle) != 0 && !faulted) return errno;
  return faulted ? error_number : 0;
}

}  // namespace tessellog::platform
