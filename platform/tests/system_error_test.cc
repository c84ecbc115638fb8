// Failures the system really gives, each told apart as the kind a user's
// message is made from.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "platform/file.h"
#include "platform/system_error.h"
#include "test_support/file_contents.h"
#include "test_support/scratch_folder.h"

namespace tessellog::platform {
namespace {

// Gives the error number of a failed open. Should the open succeed, the handle is closed and 0
// comes back, which the check for a nonzero error in the test then reports.
int OpenFails(const std::string& name) {
  FileHandle handle = kNoFile;
  const int error = SystemFiles().OpenForReading(name, handle);
  if (error == 0) SystemFiles().Close(handle);
  return error;
}

int CreateFails(const std::string& name) {
  FileHandle handle = kNoFile;
  const int error = SystemFiles().CreateForWriting(name, MustDiffer(), handle);
  if (error == 0) SystemFiles().Close(handle);
  return error;
}

int WriteFails(FileHandle handle) {
  std::size_t written = 0;
  return SystemFiles().Write(handle, "row\n", 4, written);
}

TEST(SystemErrorTest, EachFailureOfTheFileLayerHasItsKind) {
  testing::ScratchFolder dir;
  testing::WriteFile(dir.Path("trip.bin"), "x");
  // A pipe's reader gone: the write fails instead of ending the process,
  // as it does for a program that ignores SIGPIPE.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  // /dev/full can be opened for writing but fails each write with ENOSPC, so a full disk is met
  // without filling one.
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);

  struct Case {
    const char* what;
    int error;
    ErrorKind kind;
  };
  // The calls run while this table is built, so SIGPIPE must be ignored and the pipe's reading end
  // closed by now. The 300 letters exceed the 255 bytes that common Linux file systems allow for
  // one name.
  const Case cases[] = {
      {"missing file", OpenFails(dir.Path("gone.bin")), ErrorKind::kNotFound},
      {"missing folder", CreateFails(dir.Path("gone/trip.txt")), ErrorKind::kNotFound},
      {"file as folder", OpenFails(dir.Path("trip.bin/x.bin")), ErrorKind::kNotAFolder},
      {"folder as table", CreateFails(dir.path()), ErrorKind::kIsFolder},
      {"name too long", OpenFails(dir.Path(std::string(300, 'n'))), ErrorKind::kNameTooLong},
      {"full disk", WriteFails(full), ErrorKind::kDiskFull},
      {"reader gone", WriteFails(ends[1]), ErrorKind::kPipeClosed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NE(c.error, 0);
    EXPECT_EQ(KindOf(c.error), c.kind);
  }
  ::close(full);
  ::close(ends[1]);
  // SIGPIPE gets its former handling back only after the last write to the broken pipe, so that
  // the setting does not reach tests that run later in this process.
  std::signal(SIGPIPE, previous);
}

TEST(SystemErrorTest, ErrorNumbersOfOtherCausesMapAsDocumented) {
  struct Case {
    int error;
    ErrorKind kind;
  };
  // Several numbers share a kind, such as EMFILE for the process's limit on open files and ENFILE
  // for the system's. EINVAL has no kind of its own and falls to kOther.
  const Case cases[] = {
      {EACCES, ErrorKind::kAccessDenied},
      {EPERM, ErrorKind::kAccessDenied},
      {EMFILE, ErrorKind::kTooManyFiles},
      {ENFILE, ErrorKind::kTooManyFiles},
      {EROFS, ErrorKind::kReadOnly},
      {EDQUOT, ErrorKind::kQuotaExceeded},
      {EBUSY, ErrorKind::kBusy},
      {ETXTBSY, ErrorKind::kBusy},
      {EWOULDBLOCK, ErrorKind::kLocked},
      {ENXIO, ErrorKind::kNoDevice},
      {EIO, ErrorKind::kDeviceError},
      {EFBIG, ErrorKind::kFileTooBig},
      {ESTALE, ErrorKind::kConnectionLost},
      {ELOOP, ErrorKind::kLinkLoop},
      {EINVAL, ErrorKind::kOther},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(KindOf(c.error), c.kind);
  }
  EXPECT_EQ(KindOf(IoErrorNumber()), ErrorKind::kDeviceError);
}

}  // namespace
}  // namespace tessellog::platform
