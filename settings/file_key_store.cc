// The key as a text file, for every platform without a registry.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "key_store.h"
#include "reg_file.h"
#include "stored_value.h"

namespace tessellog {
namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Reset(); }
  int get() const { return fd_; }
  // Hands the descriptor over to the caller.
  int Release() { return std::exchange(fd_, -1); }
  // Closes now and takes `fd` instead; false when the close reported an error.
  bool Reset(int fd = -1) {
    const int result = fd_ < 0 ? 0 : ::close(fd_);
    fd_ = fd;
    return result == 0;
  }

 private:
  int fd_;
};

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

// Only a regular file counts: a folder, a pipe or a device in its place is
// a key that cannot be opened.
ReadResult ReadWholeFile(const std::string& path, std::string* text) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    return (errno == ENOENT || errno == ENOTDIR) ? ReadResult::kAbsent : ReadResult::kRefused;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return ReadResult::kRefused;
  text->clear();
  char buffer[8192];
  while (true) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n == 0) return ReadResult::kOk;
    if (n < 0) {
      if (errno == EINTR) continue;
      return ReadResult::kRefused;
    }
    text->append(buffer, static_cast<std::size_t>(n));
  }
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Makes renames in the folder durable. Some file systems cannot sync a
// folder; the files are in place either way.
void SyncFolder(const std::string& path) {
  Descriptor dir(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

// Replaces the file by one holding `text`: the text goes to a new file in
// the same folder, reaches the disk, and is then renamed over the old one,
// so the name always stands for either the old or the new file, whole. The
// rename itself becomes durable with the next SyncFolder.
bool ReplaceFile(const std::string& path, const std::string& text) {
  static std::atomic<unsigned> counter{0};
  const std::string folder = FolderOf(path);
  std::string temp;
  Descriptor fd;
  for (int attempt = 0; attempt < 100 && fd.get() < 0; ++attempt) {
    temp = folder + "/" + TempPrefix(path) + std::to_string(::getpid()) + "-" +
           std::to_string(counter++);
    fd.Reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0 && errno != EEXIST) return false;
  }
  if (fd.get() < 0) return false;

  struct stat old {};
  if (::stat(path.c_str(), &old) == 0) ::fchmod(fd.get(), old.st_mode & 07777);
  const bool written = WriteAll(fd.get(), text) && ::fdatasync(fd.get()) == 0;
  if (!fd.Reset() || !written || ::rename(temp.c_str(), path.c_str()) != 0) {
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

class FileOpenKey final : public OpenKey {
 public:
  // `lock` < 0: opened for reading only.
  FileOpenKey(std::string path, int lock, RegDocument document)
      : path_(std::move(path)), lock_(lock), document_(std::move(document)) {}
  ~FileOpenKey() override { Close(); }

  long SetValue(const std::string& name, std::uint32_t type, const void* data,
                std::uint32_t size) override {
    if (closed_) return kKeyInvalidHandle;
    if (lock_.get() < 0) return kKeyAccessDenied;
    StoredValue value{type, {}};
    if (!TakeData(data, size, &value.data)) return kKeyInvalidParameter;
    RegDocument next = document_;
    if (!next.Set(name, value)) return kKeyInvalidParameter;
    if (!ReplaceFile(path_, next.Text())) return kKeyWriteFault;
    document_ = std::move(next);
    replaced_ = true;
    return kKeyOk;
  }

  long QueryValue(const std::string& name, std::uint32_t* type, void* data,
                  std::uint32_t* size) override {
    if (closed_) return kKeyInvalidHandle;
    const auto value = document_.Find(name);
    return ReportStoredValue(value ? &*value : nullptr, type, data, size);
  }

  long Close() override {
    // One folder sync per save instead of one per value: each value's file
    // reached the disk before its rename, so until this sync a power cut
    // can only take the name back to an earlier whole file.
    if (replaced_) SyncFolder(path_);
    replaced_ = false;
    closed_ = true;
    lock_.Reset();  // releases the save lock
    return kKeyOk;
  }

 private:
  std::string path_;
  Descriptor lock_;
  RegDocument document_;
  bool replaced_ = false;  // renamed since the last folder sync
  bool closed_ = false;
};

class FileKeyStore final : public KeyStore {
 public:
  explicit FileKeyStore(std::string path) : path_(std::move(path)) {}

  long CreateKey(std::unique_ptr<OpenKey>* key) override {
    if (path_.empty()) return kKeyAccessDenied;
    std::error_code error;
    std::filesystem::create_directories(FolderOf(path_), error);
    if (error) return kKeyAccessDenied;
    Descriptor lock(::open((path_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    if (lock.get() < 0) return kKeyAccessDenied;
    // Where the file system has no locks, the save goes on unlocked: each
    // value is still replaced atomically, only two copies saving at the
    // same moment may interleave.
    int locked;
    while ((locked = ::flock(lock.get(), LOCK_EX)) != 0 && errno == EINTR) {
    }
    const std::string target = ResolveLink(path_);
    // Without the lock, a temporary file may belong to a save in progress.
    if (locked == 0) RemoveStaleTemps(target);
    std::string text;
    RegDocument document;
    switch (ReadWholeFile(target, &text)) {
      case ReadResult::kRefused:
        // Not overwritten: what else it holds would be lost.
        return kKeyAccessDenied;
      case ReadResult::kAbsent:
        // Creating the key creates the file, as an empty key.
        document.AddKey();
        if (!ReplaceFile(target, document.Text())) return kKeyAccessDenied;
        SyncFolder(target);
        break;
      case ReadResult::kOk:
        document = RegDocument::Parse(text);
        break;
    }
    // The open key owns the lock from here on, until it is closed.
    *key = std::make_unique<FileOpenKey>(target, lock.Release(), std::move(document));
    return kKeyOk;
  }

  long OpenExistingKey(std::unique_ptr<OpenKey>* key) override {
    if (path_.empty()) return kKeyFileNotFound;
    std::string text;
    switch (ReadWholeFile(path_, &text)) {
      case ReadResult::kAbsent:
        return kKeyFileNotFound;
      case ReadResult::kRefused:
        return kKeyAccessDenied;
      case ReadResult::kOk:
        break;
    }
    *key = std::make_unique<FileOpenKey>(path_, -1, RegDocument::Parse(text));
    return kKeyOk;
  }

 private:
  std::string path_;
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
