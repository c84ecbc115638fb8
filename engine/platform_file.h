// The engine's only door to the file system. Everything above this header is
// platform-neutral; platform_file_posix.cc and platform_file_win32.cc are the
// two twins behind it, one chosen by the build.
//
// Every call returns 0 on success or the operating system's error number:
// errno on POSIX, GetLastError() on Windows. File names are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

// Opens an existing file for reading only. Never creates, writes or
// truncates anything. A directory or an empty name fails.
int OpenForReading(const std::string& name, FileHandle& handle);

// Creates the file `name`, or empties it if it exists, for writing only.
// Fails without touching anything when `name` denotes the same file as
// `must_differ` (by any spelling or link), or is a directory: the check
// happens before the file is emptied.
int CreateForWriting(const std::string& name, FileHandle must_differ, FileHandle& handle);

// Reads up to `size` bytes; `got` is 0 only at the end of the file.
int Read(FileHandle handle, void* buffer, std::size_t size, std::size_t& got);

// Writes all `size` bytes, or fails; a failed write leaves a file that has
// a position (a regular file) as it was before the call.
int Write(FileHandle handle, const void* data, std::size_t size);

// The file's current size in bytes; kUnknownSize for a pipe, terminal or
// device, which can only be read until it ends.
inline constexpr std::uint64_t kUnknownSize = ~std::uint64_t{0};
int FileSize(FileHandle handle, std::uint64_t& size);

// Releases the handle, also when the close reports a failure.
int Close(FileHandle handle);

// Test seam. The operations whose failures the engine must survive.
enum class FileOp { kOpen, kRead, kSize, kWrite, kClose };

// Makes the `nth` call (1 = the next one) of `op` from now on fail with
// `error_number` instead of doing its work; a failing close still releases
// the handle. Only one fault is armed at a time; arming replaces it. Meant
// for tests, which run conversions on one thread.
void InjectFault(FileOp op, int nth, int error_number);
void ClearFault();
// True while the armed fault has not happened: no call reached it yet.
bool FaultPending();

}  // namespace tessellog::platform
