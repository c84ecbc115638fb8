// The program's only door to the file system. Everything above this header
// is platform-neutral; file_posix.cc and file_win32.cc are the two twins
// behind it, one chosen by the build, with the same contracts (on Windows,
// share modes give the holding rules below).
//
// Every call that returns int returns 0 on success or the operating system's
// error number: errno on POSIX, GetLastError() on Windows (see
// system_error.h for what it means to a user). File names are UTF-8 on
// Windows, the system's bytes elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace tessellog::platform {

// An open file as the operating system knows it: a descriptor, or on
// Windows a HANDLE kept as a number so that no one here needs <windows.h>
// (-1 is INVALID_HANDLE_VALUE there).
#ifdef _WIN32
using FileHandle = std::intptr_t;
#else
using FileHandle = int;
#endif
inline constexpr FileHandle kNoFile = -1;

// What makes a file the one it is, whichever name or handle leads to it:
// device and inode number (POSIX), volume serial number and file index
// (Windows). Pipes and devices without a disk have none worth comparing.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};
struct FileIdentityHash {
  std::size_t operator()(const FileIdentity& id) const noexcept {
    return std::hash<std::uint64_t>{}(id.index * 0x9E3779B97F4A7C15u ^ id.volume);
  }
};
using FileIdentities = std::unordered_set<FileIdentity, FileIdentityHash>;

// The files that a new output must not be: the open log of its run, and
// files known by identity only, such as the other logs of a batch and the
// tables it wrote so far. A handle alone converts to one.
struct MustDiffer {
  MustDiffer(FileHandle file = kNoFile) : open(file) {}
  FileHandle open = kNoFile;
  const FileIdentities* known = nullptr;  // none when null
};

// The size of a pipe, terminal or device, which can only be read until it
// ends.
inline constexpr std::uint64_t kUnknownSize = ~std::uint64_t{0};

// Once per process, at program start and before any file is written; called
// by each program's entry, never by a library, as it changes a process-wide
// setting. Afterwards a write beyond the process's file-size limit fails
// with an error number (EFBIG) like any other failed write, instead of
// ending the process (POSIX: SIGXFSZ is ignored). Nothing to do on a system
// without such a signal.
void PrepareProcess();

// The processors this process may run on (its affinity, which `taskset`
// narrows), at least 1.
unsigned UsableProcessors();

// The operations a conversion makes on its files. An interface so that a
// test can hand the engine files of which any one call fails; the program
// itself only ever uses SystemFiles().
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing file for reading only. Never creates, writes or
  // truncates anything. A directory or an empty name fails.
  //
  // Never waits for another process (but see SystemFilesWaitingForWriters):
  // a FIFO without a writer opens at once and then reads as empty. Reads
  // made afterwards wait for data as usual, so a pipe that is being fed
  // (standard input by name, a shell's /dev/fd/N) is read to its end.
  //
  // A regular file is held against writers while the handle is open: it
  // fails when a handle of CreateForWriting (of any process) holds the
  // file, and such a handle cannot be made meanwhile.
  virtual int OpenForReading(const std::string& name, FileHandle& handle) = 0;

  // Creates the file `name`, or empties it if it exists, for writing only.
  // Fails with the system's "busy" number without touching anything when
  // the opened file is one that `must_differ` names (by any spelling or
  // link); fails as well when `name` is a directory, or is a
  // regular file that another handle holds (OpenForReading's or
  // CreateForWriting's, of any process): all of this is checked before the
  // file is emptied.
  //
  // A regular file is then held by this handle alone until it is closed.
  // Never waits for another process: a FIFO without a reader fails. Writes
  // made afterwards wait for room as usual.
  virtual int CreateForWriting(const std::string& name, const MustDiffer& must_differ,
                               FileHandle& handle) = 0;

  // Reads up to `size` bytes; `got` is 0 only at the end of the file.
  virtual int Read(FileHandle handle, void* buffer, std::size_t size, std::size_t& got) = 0;

  // Writes all `size` bytes, or fails. `written` is the number of bytes that
  // reached the file: `size` on success, and on failure the part that was
  // taken before the system refused the rest (a full disk or a file-size
  // limit take what fits). Nothing is taken back.
  virtual int Write(FileHandle handle, const void* data, std::size_t size,
                    std::size_t& written) = 0;

  // Where the next write of `handle` lands: its offset, or the file's end
  // for a handle that appends. A pipe or device has no such place: that
  // fails.
  virtual int WritePosition(FileHandle handle, std::uint64_t& position) = 0;

  // Cuts a regular file to its first `size` bytes. A pipe or device has no
  // size to cut: that fails (and leaves it alone).
  virtual int Truncate(FileHandle handle, std::uint64_t size) = 0;

  // Asks the file system to set room aside for the `size` bytes from
  // `offset` of a regular file, without changing the file's size, so that
  // writes into that room cost less. Only a hint: 0 when the room was set
  // aside; otherwise the file is as before, and writes fail or succeed as
  // they would have. Room left over past the file's end is given back by
  // Truncate.
  virtual int Reserve(FileHandle handle, std::uint64_t offset, std::uint64_t size) = 0;

  // The file's current size in bytes; kUnknownSize for a pipe, terminal or
  // device.
  virtual int FileSize(FileHandle handle, std::uint64_t& size) = 0;

  // Releases the handle, also when the close reports a failure.
  virtual int Close(FileHandle handle) = 0;

  // Whether one handle's Write, Truncate and Reserve may come from a thread
  // of their own while another thread makes the other calls (on other
  // handles). True for the system's files; a file system with state of its
  // own (a test's fake) says so only where that state allows it.
  virtual bool TakesWritesFromAnotherThread() const { return false; }

  // Whether one handle's Read may come from a thread of its own while
  // another thread makes the other calls (FileSize of the same handle
  // among them). True for the system's files, as above.
  virtual bool TakesReadsFromAnotherThread() const { return false; }
};

// Hands every call to another file system: a wrapper that changes one
// operation (a test's fake, a program's extra check) overrides that one
// alone.
class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& target) : target_(target) {}

  int OpenForReading(const std::string& name, FileHandle& handle) override {
    return target_.OpenForReading(name, handle);
  }
  int CreateForWriting(const std::string& name, const MustDiffer& must_differ,
                       FileHandle& handle) override {
    return target_.CreateForWriting(name, must_differ, handle);
  }
  int Read(FileHandle handle, void* buffer, std::size_t size, std::size_t& got) override {
    return target_.Read(handle, buffer, size, got);
  }
  int Write(FileHandle handle, const void* data, std::size_t size, std::size_t& written) override {
    return target_.Write(handle, data, size, written);
  }
  int WritePosition(FileHandle handle, std::uint64_t& position) override {
    return target_.WritePosition(handle, position);
  }
  int Truncate(FileHandle handle, std::uint64_t size) override {
    return target_.Truncate(handle, size);
  }
  int Reserve(FileHandle handle, std::uint64_t offset, std::uint64_t size) override {
    return target_.Reserve(handle, offset, size);
  }
  int FileSize(FileHandle handle, std::uint64_t& size) override {
    return target_.FileSize(handle, size);
  }
  int Close(FileHandle handle) override { return target_.Close(handle); }

 protected:
  FileSystem& target() { return target_; }

 private:
  FileSystem& target_;
};

// The operating system's files.
FileSystem& SystemFiles();
// The same, except that OpenForReading waits for a writer of a FIFO as
// `cat` does, until one opens it (or a signal ends the program), instead of
// reading it as empty: for a program that reads what a shell hands it,
// never for the window, which must not hang. Windows has no such wait.
FileSystem& SystemFilesWaitingForWriters();

// The identity of a file of SystemFiles(), open as `handle`; fails for a
// pipe or device that has none.
int IdentityOf(FileHandle handle, FileIdentity& identity);

// An open handle and the file system it belongs to, closed when the File
// goes: whoever holds the File owns the handle, on every path. Moves, never
// copies.
class File {
 public:
  File() = default;
  explicit File(FileHandle handle, FileSystem& files = SystemFiles())
      : files_(&files), handle_(handle) {}
  File(File&& other) noexcept
      : files_(other.files_), handle_(std::exchange(other.handle_, kNoFile)) {}
  File& operator=(File&& other) noexcept {
    if (this != &other) {
      Reset();
      files_ = other.files_;
      handle_ = std::exchange(other.handle_, kNoFile);
    }
    return *this;
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { Reset(); }

  bool IsOpen() const { return handle_ != kNoFile; }
  FileHandle get() const { return handle_; }
  // The file system every call on this file goes through.
  FileSystem& files() const { return *files_; }

  // Hands the handle over to the caller, who closes it from now on.
  FileHandle Release() { return std::exchange(handle_, kNoFile); }

  // Releases the handle; 0, or the error number the close reported.
  int Close() { return IsOpen() ? files_->Close(Release()) : 0; }

  // Releases the handle, ignoring any failure.
  void Reset() { static_cast<void>(Close()); }

  int Read(void* buffer, std::size_t size, std::size_t& got) {
    return files_->Read(handle_, buffer, size, got);
  }
  int Write(const void* data, std::size_t size, std::size_t& written) {
    return files_->Write(handle_, data, size, written);
  }

 private:
  FileSystem* files_ = &SystemFiles();
  FileHandle handle_ = kNoFile;
};

// Reads `file` from where it stands to its end into `text`. False when a
// read fails or the file holds more than `limit` bytes; `text` is then
// unspecified.
bool ReadAll(File& file, std::string& text, std::size_t limit);

// Standard output, where a program puts what it was asked for (its help, its
// version, a summary): a result that got lost (a full disk, /dev/full, a
// closed stream) must not end the program as if it had been delivered.
//
// Writes `text` through the C library's standard output and flushes it:
// 0, or the error number of the failure.
int WriteStandardOutput(std::string_view text);
// Flushes and closes standard output once the program has written
// everything, as the program ends: 0, or the error number of the first
// failure of WriteStandardOutput or of the close (IoErrorNumber() when the
// library gave none). A stream that was closed from the start and never
// written to is no failure.
int CloseStandardOutput();

}  // namespace tessellog::platform
