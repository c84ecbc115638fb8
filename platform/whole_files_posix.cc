#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/whole_files.h"

namespace tessellog::platform {
namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

File OpenForLooking(const std::string& path, int flags = 0) {
  return File(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | flags));
}

// Puts `temp` in the place of `path` in one step. Where the file system can,
// the two names swap and the old file then goes: a plain rename over an
// existing file makes ext4 write the new file's data out at once (its guard
// for programs that never sync), which on a busy disk costs a millisecond
// and more per replacement; the caller syncs once instead.
bool MoveOver(const std::string& temp, const std::string& path) {
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
    ::unlink(temp.c_str());  // the old file; if it stays, RemoveFilesStartingWith takes it
    return true;
  }
  return ::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace

ReplaceableFile ReadReplaceableFile(const std::string& path, std::size_t limit, std::string& text) {
  File file = OpenForLooking(path);
  if (!file.IsOpen()) {
    return errno == ENOENT || errno == ENOTDIR ? ReplaceableFile::kAbsent
                                               : ReplaceableFile::kUnreadable;
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return ReplaceableFile::kUnreadable;
  if (!S_ISREG(info.st_mode)) return ReplaceableFile::kNotAFile;
  if (static_cast<std::uint64_t>(info.st_size) > limit) return ReplaceableFile::kTooLarge;
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    return ReplaceableFile::kReadOnlyFile;
  }
  if (::faccessat(AT_FDCWD, FolderOf(path).c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return ReplaceableFile::kReadOnlyFolder;
  }
  return ReadAll(file, text, limit) ? ReplaceableFile::kOk : ReplaceableFile::kUnreadable;
}

bool ReplaceFile(const std::string& path, std::string_view text, std::string_view temp_prefix) {
  static std::atomic<unsigned> counter{0};
  const std::string folder = FolderOf(path);
  std::string temp;
  File file;
  for (int attempt = 0; attempt < 100 && !file.IsOpen(); ++attempt) {
    temp = folder + "/" + std::string(temp_prefix) + std::to_string(::getpid()) + "-" +
           std::to_string(counter++);
    file = File(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!file.IsOpen() && errno != EEXIST) return false;
  }
  if (!file.IsOpen()) return false;

  struct stat old {};
  if (::stat(path.c_str(), &old) == 0) ::fchmod(file.get(), old.st_mode & 07777);
  std::size_t written = 0;
  const bool whole = file.Write(text.data(), text.size(), written) == 0;
  if (file.Close() != 0 || !whole || !MoveOver(temp, path)) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

bool SyncFileAndFolder(const std::string& path) {
  bool synced = true;
  const File file = OpenForLooking(path);
  if (file.IsOpen() && ::fdatasync(file.get()) != 0 && errno != EINVAL) synced = false;
  const File folder = OpenForLooking(FolderOf(path), O_DIRECTORY);
  if (folder.IsOpen()) ::fsync(folder.get());
  return synced;
}

void RemoveFilesStartingWith(const std::string& folder, std::string_view prefix) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::string_view(entry->d_name).substr(0, prefix.size()) == prefix) {
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

// The wait is a blocking lock, which the system grants in turn, on a thread
// of its own that the caller can stop waiting for; a loop of non-blocking
// tries would lose every time to a holder that takes the lock again at once.
FileLockResult TakeFileLock(const std::string& lock_path, std::chrono::milliseconds wait,
                            File& lock) {
  lock = File(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
  if (!lock.IsOpen()) return FileLockResult::kCannotOpen;
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) return FileLockResult::kLocked;
  if (errno != EWOULDBLOCK) return FileLockResult::kUnsupported;

  struct Waiter {
    std::mutex mutex;
    std::condition_variable done_changed;
    bool done = false;
    bool locked = false;
    bool abandoned = false;
    int fd = -1;
  };
  auto waiter = std::make_shared<Waiter>();
  waiter->fd = lock.get();
  std::thread([waiter] {
    int result;
    while ((result = ::flock(waiter->fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    const std::lock_guard<std::mutex> hold(waiter->mutex);
    waiter->done = true;
    waiter->locked = result == 0;
    // The descriptor is the waiter's once the caller gave up on it.
    if (waiter->abandoned) ::close(waiter->fd);
    waiter->done_changed.notify_all();
  }).detach();
  std::unique_lock<std::mutex> hold(waiter->mutex);
  if (!waiter->done_changed.wait_for(hold, wait, [&] { return waiter->done; })) {
    waiter->abandoned = true;
    lock.Release();
    return FileLockResult::kTimedOut;
  }
  return waiter->locked ? FileLockResult::kLocked : FileLockResult::kUnsupported;
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') {
    const passwd* account = ::getpwuid(::getuid());
    home = account != nullptr ? account->pw_dir : nullptr;
  }
  return home != nullptr ? home : "";
}

}  // namespace tessellog::platform
