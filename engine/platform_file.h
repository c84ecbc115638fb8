// The engine's only door to the file system. Everything above this header is
// platform-neutral; platform_file_posix.cc and platform_file_win32.cc are the
// two twins behind it, one chosen by the build, with the same contracts (on
// Windows, share modes give the holding rules below).
//
// Every call that returns int returns 0 on success or the operating system's
// error number: errno on POSIX, GetLastError() on Windows. File names are
// UTF-8.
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

// Once per process, at program start and before any file is written; called
// by each program's entry, never by the engine itself, as it changes a
// process-wide setting. Afterwards a write beyond the process's file-size
// limit fails with an error number (EFBIG) like any other failed write,
// instead of ending the process (POSIX: SIGXFSZ is ignored). Nothing to do
// on a system without such a signal.
void PrepareProcess();

// Opens an existing file for reading only. Never creates, writes or
// truncates anything. A directory or an empty name fails.
//
// Never waits for another process: a FIFO without a writer opens at once
// and then reads as empty. Reads made afterwards wait for data as usual, so
// a pipe that is being fed (standard input by name, a shell's /dev/fd/N) is
// read to its end.
//
// A regular file is held against writers while the handle is open: it
// fails when a handle of CreateForWriting (of any process) holds the file,
// and such a handle cannot be made meanwhile.
int OpenForReading(const std::string& name, FileHandle& handle);

// Creates the file `name`, or empties it if it exists, for writing only.
// Fails without touching anything when `name` denotes the same file as
// `must_differ` (by any spelling or link), is a directory, or is a regular
// file that another handle holds (OpenForReading's or CreateForWriting's,
// of any process): all of this is checked before the file is emptied.
//
// A regular file is then held by this handle alone until it is closed.
// Never waits for another process: a FIFO without a reader fails. Writes
// made afterwards wait for room as usual.
int CreateForWriting(const std::string& name, FileHandle must_differ, FileHandle& handle);

// Reads up to `size` bytes; `got` is 0 only at the end of the file.
int Read(FileHandle handle, void* buffer, std::size_t size, std::size_t& got);

// Writes all `size` bytes, or fails. `written` is the number of bytes that
// reached the file: `size` on success, and on failure the part that was
// taken before the system refused the rest (a full disk or a file-size
// limit take what fits). Nothing is taken back.
int Write(FileHandle handle, const void* data, std::size_t size, std::size_t& written);

// Where the next write of `handle` lands: its offset, or the file's end for
// a handle that appends. A pipe or device has no such place: that fails.
int WritePosition(FileHandle handle, std::uint64_t& position);

// Cuts a regular file to its first `size` bytes. A pipe or device has no
// size to cut: that fails (and leaves it alone).
int Truncate(FileHandle handle, std::uint64_t size);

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
// the handle, and a failing write takes nothing. Only one fault is armed at
// a time; arming replaces it. Meant for tests, which run conversions on one
// thread.
void InjectFault(FileOp op, int nth, int error_number);
void ClearFault();
// True while the armed fault has not happened: no call reached it yet.
bool FaultPending();

}  // namespace tessellog::platform
