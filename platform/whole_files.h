// Small files that are read whole and replaced whole, and a lock that copies
// of a program take around such a replacement: what a settings file kept as
// text needs from the system. POSIX only (whole_files_posix.cc); Windows
// keeps settings in the registry.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace tessellog::platform {

// What ReadReplaceableFile found at a name.
enum class ReplaceableFile {
  kOk,
  kAbsent,          // no such file, or a folder of its path is missing
  kUnreadable,      // cannot be opened or read, or grew beyond the limit meanwhile
  kNotAFile,        // a folder, pipe or device
  kTooLarge,        // beyond the limit
  kReadOnlyFile,    // this user may not write the file
  kReadOnlyFolder,  // nor replace it: its folder is not writable
};

// Reads the regular file `path` whole into `text` when it is no larger
// than `limit` bytes and this user could replace it (ReplaceFile), checked
// in the order of the enum. Never waits for a writer of a FIFO, and never
// makes a terminal the process's own.
ReplaceableFile ReadReplaceableFile(const std::string& path, std::size_t limit, std::string& text);

// Replaces the file `path` by one holding `text`: the text goes to a new
// file in the same folder, named `temp_prefix` and a number, which is then
// put in the place of the old one in one step with the old one's rights,
// so that the name always stands for either the old or the new file,
// whole, whenever the process ends. Nothing is synced (SyncFileAndFolder
// does). False when the file stays as it was; no new file is left behind
// then.
bool ReplaceFile(const std::string& path, std::string_view text, std::string_view temp_prefix);

// Makes the file and its name durable: its data, then the folder that holds
// the name. False when the data could not reach the disk. A file system
// that cannot sync a folder, or at all, counts as synced.
bool SyncFileAndFolder(const std::string& path);

// Removes the entries of `folder` whose names start with `prefix`, as far
// as it can: those that ReplaceFile left when the process ended mid-way.
void RemoveFilesStartingWith(const std::string& folder, std::string_view prefix);

// How TakeFileLock went.
enum class FileLockResult {
  kLocked,
  kUnsupported,  // the file system has no locks: go on unlocked
  kTimedOut,     // another holder kept it for the whole wait
  kCannotOpen,   // the lock file cannot be opened or made
};

// Takes the exclusive lock of the file `lock_path` (made when missing) on
// `lock`, waiting at most `wait` for another holder of any process. The
// lock is released when `lock` is closed. Holders get it in turn: a
// holder that takes it over and over cannot starve a waiter. After
// kTimedOut, `lock` is closed and the abandoned wait releases the lock,
// should it still come, by itself.
FileLockResult TakeFileLock(const std::string& lock_path, std::chrono::milliseconds wait,
                            File& lock);

// The user's home folder: $HOME, or the account's entry when that is unset
// or empty; empty when neither gives one.
std::string HomeFolder();

}  // namespace tessellog::platform
