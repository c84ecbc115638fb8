// The key as a text file, for every platform without a registry.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "file.h"
#include "key_store.h"
#include "reg_file.h"
#include "stored_value.h"

namespace tessellog {
namespace {

// A real settings file is a few KB; a larger one is not a key this program
// wrote or a person typed, and reading it whatever its size would hold up
// the window and its memory without bound. Such a file is a key that
// cannot be opened, and no save makes a file larger than this.
constexpr std::size_t kMaxFileSize = 64 * 1024;

// How long a save waits for another copy's save to finish before it fails
// as a save that cannot open the key. A save takes milliseconds, so a lock
// held longer belongs to a copy that hangs.
constexpr std::chrono::milliseconds kLockWait{1500};

using platform::File;

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Temporary files of a save start with this; any found while the save lock
// is held were left by a save that did not finish.
std::string TempPrefix(const std::string& path) {
  return "." + FileNameOf(path) + ".tmp-";
}

enum class ReadResult { kOk, kAbsent, kRefused };

// Reads the file of a key that is opened for full access, as both loading
// and saving open it. Only a regular file counts: a folder, a pipe or a
// device in its place is a key that cannot be opened, and so is a file
// beyond kMaxFileSize, or one that this user may not replace: the file
// itself not writable (a file made read-only keeps its values), or its
// folder not writable (no save could replace it). `*refusal` says why a
// file was refused.
ReadResult ReadWholeFile(const std::string& path, std::string* text, KeyRefusal* refusal) {
  File file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!file.IsOpen()) {
    if (errno == ENOENT || errno == ENOTDIR) return ReadResult::kAbsent;
    *refusal = KeyRefusal::kUnreadable;
    return ReadResult::kRefused;
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) {
    *refusal = KeyRefusal::kUnreadable;
  } else if (!S_ISREG(info.st_mode)) {
    *refusal = KeyRefusal::kNotAFile;
  } else if (static_cast<std::uint64_t>(info.st_size) > kMaxFileSize) {
    *refusal = KeyRefusal::kTooLarge;
  } else if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    *refusal = KeyRefusal::kReadOnlyFile;
  } else if (::faccessat(AT_FDCWD, FolderOf(path).c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    *refusal = KeyRefusal::kReadOnlyFolder;
  } else if (!platform::ReadAll(file, *text, kMaxFileSize)) {
    // Beyond the limit when the file grew while it was read.
    *refusal = KeyRefusal::kUnreadable;
  } else {
    return ReadResult::kOk;
  }
  return ReadResult::kRefused;
}

// Makes the file and its name durable: its data, then the folder that
// holds the name. False when the data could not reach the disk. Some file
// systems cannot sync a folder, or at all (EINVAL); the file is in place
// either way.
bool SyncFileAndFolder(const std::string& path) {
  bool synced = true;
  const File file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.IsOpen() && ::fdatasync(file.get()) != 0 && errno != EINVAL) synced = false;
  const File dir(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.IsOpen()) ::fsync(dir.get());
  return synced;
}

// Puts the file `temp` in the place of `path` in one step. Where the file
// system can, the two names swap and the old file then goes: a plain
// rename over an existing file makes ext4 write the new file's data out
// at once (its guard for programs that never sync), which on a busy disk
// costs a millisecond and more per value; the save syncs once instead.
bool MoveOver(const std::string& temp, const std::string& path) {
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
    ::unlink(temp.c_str());  // the old file; if it stays, the next save removes it
    return true;
  }
  return ::rename(temp.c_str(), path.c_str()) == 0;
}

// Replaces the file by one holding `text`: the text goes to a new file in
// the same folder, which is then renamed over the old one, so the name
// always stands for either the old or the new file, whole, whenever the
// process ends. Nothing is synced here: a save replaces the file once per
// value and makes only the last file durable, once (SyncFileAndFolder).
bool ReplaceFile(const std::string& path, const std::string& text) {
  static std::atomic<unsigned> counter{0};
  const std::string folder = FolderOf(path);
  std::string temp;
  File file;
  for (int attempt = 0; attempt < 100 && !file.IsOpen(); ++attempt) {
    temp = folder + "/" + TempPrefix(path) + std::to_string(::getpid()) + "-" +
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

void RemoveStaleTemps(const std::string& path) {
  const std::string folder = FolderOf(path);
  const std::string prefix = TempPrefix(path);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) == 0) ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

// A symbolic link (as set-ups kept under version control use) is followed,
// so the save replaces the file it points to instead of the link.
std::string ResolveLink(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_symlink(path, error)) return path;
  const auto target = std::filesystem::weakly_canonical(path, error);
  return error ? path : target.string();
}

// Runs a call of the key layer, whose results are codes: running out of
// memory, or any other exception, becomes `failure` instead of a message
// that is not the store's own.
template <typename Call>
long Guarded(long failure, Call call) noexcept {
  try {
    return call();
  } catch (const std::exception&) {
    return failure;
  }
}

class FileOpenKey final : public OpenKey {
 public:
  // A closed `lock`: opened for loading only. `text` is the file's content
  // as read, `replaced` whether this key already replaced the file.
  FileOpenKey(std::string path, File lock, std::string text, RegDocument document, bool replaced)
      : path_(std::move(path)),
        lock_(std::move(lock)),
        text_(std::move(text)),
        document_(std::move(document)),
        replaced_(replaced) {}
  ~FileOpenKey() override { Close(); }

  long SetValue(const std::string& name, std::uint32_t type, const void* data,
                std::uint32_t size) override {
    if (closed_) return kKeyInvalidHandle;
    if (!lock_.IsOpen()) return kKeyAccessDenied;
    return Guarded(kKeyWriteFault, [&] {
      StoredValue value{type, {}};
      if (!TakeData(data, size, &value.data)) return kKeyInvalidParameter;
      if (!document_.Set(name, value)) return kKeyInvalidParameter;
      std::string next = document_.Text();
      if (next.size() > kMaxFileSize || !ReplaceFile(path_, next)) {
        // The file keeps its old text; so does the document.
        document_ = RegDocument::Parse(text_);
        return kKeyWriteFault;
      }
      text_ = std::move(next);
      replaced_ = true;
      return kKeyOk;
    });
  }

  long QueryValue(const std::string& name, std::uint32_t* type, void* data,
                  std::uint32_t* size) override {
    if (closed_) return kKeyInvalidHandle;
    return Guarded(kKeyFileNotFound, [&] {
      const auto value = document_.Find(name);
      return ReportStoredValue(value ? &*value : nullptr, type, data, size);
    });
  }

  // Durability is paid for once per save, here: the file that the last
  // value left, and its name. Until then a power cut can only take the
  // name back to an earlier whole file. Fails when the data could not
  // reach the disk.
  long Close() override {
    const bool synced = !replaced_ || SyncFileAndFolder(path_);
    replaced_ = false;
    closed_ = true;
    lock_.Reset();  // releases the save lock
    return synced ? kKeyOk : kKeyWriteFault;
  }

 private:
  std::string path_;
  File lock_;
  std::string text_;
  RegDocument document_;
  bool replaced_;  // since the last sync
  bool closed_ = false;
};

// Takes the save lock on `*lock`, waiting at most kLockWait for another
// copy's save. False when it stays taken; the descriptor is then handed to
// a waiter that closes it, with any lock it gets, when the wait ends.
// *locked is false where the file system has no locks: the save then goes
// on unlocked; each value is still replaced atomically, only two copies
// saving at the same moment may interleave.
//
// The wait is a blocking lock, which the system grants in turn, on a
// thread of its own that the save can stop waiting for; a loop of
// non-blocking tries would lose every time to a copy that saves over and
// over, since that copy takes the lock again at once.
bool TakeSaveLock(File* lock, bool* locked) {
  *locked = false;
  if (::flock(lock->get(), LOCK_EX | LOCK_NB) == 0) {
    *locked = true;
    return true;
  }
  if (errno != EWOULDBLOCK) return true;

  struct Waiter {
    std::mutex mutex;
    std::condition_variable done_changed;
    bool done = false;
    bool locked = false;
    bool abandoned = false;
    int fd = -1;
  };
  auto waiter = std::make_shared<Waiter>();
  waiter->fd = lock->get();
  std::thread([waiter] {
    int result;
    while ((result = ::flock(waiter->fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    const std::lock_guard<std::mutex> hold(waiter->mutex);
    waiter->done = true;
    waiter->locked = result == 0;
    if (waiter->abandoned) ::close(waiter->fd);
    waiter->done_changed.notify_all();
  }).detach();
  std::unique_lock<std::mutex> hold(waiter->mutex);
  if (!waiter->done_changed.wait_for(hold, kLockWait, [&] { return waiter->done; })) {
    waiter->abandoned = true;
    lock->Release();
    return false;
  }
  *locked = waiter->locked;
  return true;
}

class FileKeyStore final : public KeyStore {
 public:
  explicit FileKeyStore(std::string path) : path_(std::move(path)) {}

  long CreateKey(std::unique_ptr<OpenKey>* key) override {
    refusal_ = KeyRefusal::kUnknown;
    return Guarded(kKeyAccessDenied, [&] { return Create(key); });
  }

  long OpenExistingKey(std::unique_ptr<OpenKey>* key) override {
    refusal_ = KeyRefusal::kUnknown;
    return Guarded(kKeyAccessDenied, [&] { return OpenExisting(key); });
  }

  KeyRefusal Refusal() const override { return refusal_; }

 private:
  long Create(std::unique_ptr<OpenKey>* key) {
    if (path_.empty()) return kKeyAccessDenied;
    std::error_code error;
    std::filesystem::create_directories(FolderOf(path_), error);
    if (error) return kKeyAccessDenied;
    File lock(::open((path_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    if (!lock.IsOpen()) return kKeyAccessDenied;
    bool locked = false;
    if (!TakeSaveLock(&lock, &locked)) return kKeyAccessDenied;
    const std::string target = ResolveLink(path_);
    // Without the lock, a temporary file may belong to a save in progress.
    if (locked) RemoveStaleTemps(target);
    std::string text;
    RegDocument document;
    switch (ReadWholeFile(target, &text, &refusal_)) {
      case ReadResult::kRefused:
        // Not overwritten: what else it holds would be lost.
        return kKeyAccessDenied;
      case ReadResult::kAbsent:
        text.clear();
        break;
      case ReadResult::kOk:
        document = RegDocument::Parse(text);
        break;
    }
    bool replaced = false;
    if (!document.HasKey()) {
      // Creating the key writes its section, and the file when there is
      // none, as an empty key.
      document.AddKey();
      std::string with_key = document.Text();
      if (with_key.size() > kMaxFileSize || !ReplaceFile(target, with_key)) {
        return kKeyAccessDenied;
      }
      text = std::move(with_key);
      replaced = true;
    }
    // The open key owns the lock from here on, until it is closed.
    *key = std::make_unique<FileOpenKey>(target, std::move(lock), std::move(text),
                                         std::move(document), replaced);
    return kKeyOk;
  }

  long OpenExisting(std::unique_ptr<OpenKey>* key) {
    if (path_.empty()) return kKeyFileNotFound;
    const std::string target = ResolveLink(path_);
    std::string text;
    switch (ReadWholeFile(target, &text, &refusal_)) {
      case ReadResult::kAbsent:
        return kKeyFileNotFound;
      case ReadResult::kRefused:
        return kKeyAccessDenied;
      case ReadResult::kOk:
        break;
    }
    RegDocument document = RegDocument::Parse(text);
    // A file without the key's section (empty, only a header, other keys)
    // is an absent key.
    if (!document.HasKey()) return kKeyFileNotFound;
    *key =
        std::make_unique<FileOpenKey>(target, File(), std::move(text), std::move(document), false);
    return kKeyOk;
  }

  std::string path_;
  KeyRefusal refusal_ = KeyRefusal::kUnknown;
};

std::string DefaultFilePath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string folder;
  if (config != nullptr && config[0] == '/') {
    folder = config;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
      const passwd* account = ::getpwuid(::getuid());
      home = account != nullptr ? account->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] == '\0') return {};
    folder = std::string(home) + "/.config";
  }
  return folder + "/brindlework/tessellog.reg";
}

}  // namespace

std::unique_ptr<KeyStore> MakeFileKeyStore(const std::string& path) {
  return std::make_unique<FileKeyStore>(path);
}

std::unique_ptr<KeyStore> MakeDefaultKeyStore() {
  return std::make_unique<FileKeyStore>(DefaultFilePath());
}

std::string DefaultKeyStoreName() {
  return DefaultFilePath();
}

}  // namespace tessellog
