// The key as a text file, for every platform without a registry.
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "platform/file.h"
#include "platform/whole_files.h"
#include "settings/key_store.h"
#include "settings/reg_file.h"
#include "settings/stored_value.h"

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
  using platform::ReplaceableFile;
  switch (platform::ReadReplaceableFile(path, kMaxFileSize, *text)) {
    case ReplaceableFile::kOk:
      return ReadResult::kOk;
    case ReplaceableFile::kAbsent:
      return ReadResult::kAbsent;
    case ReplaceableFile::kUnreadable:
      *refusal = KeyRefusal::kUnreadable;
      break;
    case ReplaceableFile::kNotAFile:
      *refusal = KeyRefusal::kNotAFile;
      break;
    case ReplaceableFile::kTooLarge:
      *refusal = KeyRefusal::kTooLarge;
      break;
    case ReplaceableFile::kReadOnlyFile:
      *refusal = KeyRefusal::kReadOnlyFile;
      break;
    case ReplaceableFile::kReadOnlyFolder:
      *refusal = KeyRefusal::kReadOnlyFolder;
      break;
  }
  return ReadResult::kRefused;
}

// Replaces the file by one holding `text`, whole (see platform::ReplaceFile).
// Nothing is synced here: a save replaces the file once per value and makes
// only the last file durable, once, as the key closes.
bool ReplaceFile(const std::string& path, const std::string& text) {
  return platform::ReplaceFile(path, text, TempPrefix(path));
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
long ResultOrOnException(long failure, Call call) noexcept {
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
    return ResultOrOnException(kKeyWriteFault, [&] {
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
    return ResultOrOnException(kKeyFileNotFound, [&] {
      const auto value = document_.Find(name);
      return ReportStoredValue(value ? &*value : nullptr, type, data, size);
    });
  }

  // Durability is paid for once per save, here: the file that the last
  // value left, and its name. Until then a power cut can only take the
  // name back to an earlier whole file. Fails when the data could not
  // reach the disk.
  long Close() override {
    const bool synced = !replaced_ || platform::SyncFileAndFolder(path_);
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

class FileKeyStore final : public KeyStore {
 public:
  explicit FileKeyStore(std::string path) : path_(std::move(path)) {}

  long CreateKey(std::unique_ptr<OpenKey>* key) override {
    refusal_ = KeyRefusal::kUnknown;
    return ResultOrOnException(kKeyAccessDenied, [&] { return Create(key); });
  }

  long OpenExistingKey(std::unique_ptr<OpenKey>* key) override {
    refusal_ = KeyRefusal::kUnknown;
    return ResultOrOnException(kKeyAccessDenied, [&] { return OpenExisting(key); });
  }

  KeyRefusal Refusal() const override { return refusal_; }

 private:
  long Create(std::unique_ptr<OpenKey>* key) {
    if (path_.empty()) return kKeyAccessDenied;
    std::error_code error;
    std::filesystem::create_directories(FolderOf(path_), error);
    if (error) return kKeyAccessDenied;
    // Copies of the program save in turn. Where the file system has no
    // locks, the save goes on unlocked: each value is still replaced
    // whole, only two copies saving at the same moment may interleave.
    File lock;
    const platform::FileLockResult locking =
        platform::TakeFileLock(path_ + ".lock", kLockWait, lock);
    if (locking == platform::FileLockResult::kCannotOpen ||
        locking == platform::FileLockResult::kTimedOut) {
      return kKeyAccessDenied;
    }
    const std::string target = ResolveLink(path_);
    // Without the lock, a temporary file may belong to a save in progress.
    if (locking == platform::FileLockResult::kLocked) {
      platform::RemoveFilesStartingWith(FolderOf(target), TempPrefix(target));
    }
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
    const std::string home = platform::HomeFolder();
    if (home.empty()) return {};
    folder = home + "/.config";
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
