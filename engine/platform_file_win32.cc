// Win32 implementation of the file door, over CreateFileW, ReadFile,
// WriteFile and GetFileSizeEx. Names arrive as UTF-8 and are handed to the
// wide-character calls, so every name the user can type works.
//
// Share modes do most of the protecting: the log is opened shared for
// reading only, so no one may write it while a run reads it, and the output
// is opened shared for reading only as well. The "output must not be the
// open log" rule is checked once more by volume serial number and file index
// before the output is emptied, so it holds whatever name leads to the file.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

#include "platform_fault.h"
#include "platform_file.h"

namespace tessellog::platform {
namespace {

HANDLE ToHandle(FileHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

FileHandle FromHandle(HANDLE handle) {
  return reinterpret_cast<FileHandle>(handle);
}

// The UTF-16 form of a UTF-8 name; false for text that is not UTF-8 or
// holds a zero character, neither of which names a file.
bool WideName(const std::string& name, std::wstring& wide) {
  if (name.find('\0') != std::string::npos || name.size() > 0x7FFFFFFF) return false;
  const int size = static_cast<int>(name.size());
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), size, nullptr, 0);
  if (length <= 0) return false;
  wide.assign(static_cast<std::size_t>(length), L'\0');
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), size, wide.data(),
                             length) == length;
}

int OpenRaw(const std::string& name, DWORD access, DWORD disposition, DWORD flags,
            FileHandle& handle) {
  handle = kNoFile;
  if (name.empty()) return ERROR_FILE_NOT_FOUND;
  int error_number = 0;
  if (Faulted(FileOp::kOpen, error_number)) return error_number;
  std::wstring wide;
  if (!WideName(name, wide)) return ERROR_INVALID_NAME;
  // Either file may be read by others meanwhile, never written or deleted.
  const HANDLE file =
      CreateFileW(wide.c_str(), access, FILE_SHARE_READ, nullptr, disposition, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  handle = FromHandle(file);
  return 0;
}

// Closes a handle on an error path, keeping the error that led there.
int CloseAfter(FileHandle handle, int error_number) {
  CloseHandle(ToHandle(handle));
  return error_number;
}

// Files on a disk have a size and a position; pipes, consoles and devices
// such as NUL have neither.
bool IsDiskFile(HANDLE file) {
  return GetFileType(file) == FILE_TYPE_DISK;
}

}  // namespace

int OpenForReading(const std::string& name, FileHandle& handle) {
  // A folder cannot be opened without FILE_FLAG_BACKUP_SEMANTICS: it fails
  // here with ERROR_ACCESS_DENIED.
  return OpenRaw(name, GENERIC_READ, OPEN_EXISTING,
                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, handle);
}

int CreateForWriting(const std::string& name, FileHandle must_differ, FileHandle& handle) {
  // OPEN_ALWAYS, not CREATE_ALWAYS: the file may turn out to be the log
  // itself, and must not be emptied before that is ruled out.
  FileHandle file;
  if (int error = OpenRaw(name, GENERIC_WRITE, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, file)) {
    return error;
  }
  if (must_differ != kNoFile) {
    BY_HANDLE_FILE_INFORMATION out_info, other_info;
    if (!GetFileInformationByHandle(ToHandle(file), &out_info)) {
      // Pipes and devices have no identity to compare, and are no log.
      if (IsDiskFile(ToHandle(file))) {
        return CloseAfter(file, static_cast<int>(GetLastError()));
      }
    } else if (GetFileInformationByHandle(ToHandle(must_differ), &other_info) &&
               out_info.dwVolumeSerialNumber == other_info.dwVolumeSerialNumber &&
               out_info.nFileIndexHigh == other_info.nFileIndexHigh &&
               out_info.nFileIndexLow == other_info.nFileIndexLow) {
      return CloseAfter(file, ERROR_SHARING_VIOLATION);
    }
  }
  if (IsDiskFile(ToHandle(file)) && !SetEndOfFile(ToHandle(file))) {
    return CloseAfter(file, static_cast<int>(GetLastError()));
  }
  handle = file;
  return 0;
}

int Read(FileHandle handle, void* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  int error_number = 0;
  if (Faulted(FileOp::kRead, error_number)) return error_number;
  const DWORD ask = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
  DWORD read = 0;
  if (!ReadFile(ToHandle(handle), buffer, ask, &read, nullptr)) {
    const DWORD error = GetLastError();
    // The writing end of a pipe was closed: that is the pipe's end.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
    return static_cast<int>(error);
  }
  got = read;
  return 0;
}

int Write(FileHandle handle, const void* data, std::size_t size) {
  int error_number = 0;
  if (Faulted(FileOp::kWrite, error_number)) return error_number;
  const HANDLE file = ToHandle(handle);
  // Where this write begins, for a file that has a position.
  LARGE_INTEGER start{};
  const bool has_position = IsDiskFile(file) && SetFilePointerEx(file, {}, &start, FILE_CURRENT);
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const DWORD ask = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD written = 0;
    const bool wrote = WriteFile(file, p, ask, &written, nullptr);
    if (!wrote || written == 0) {
      // no progress and no reason: do not spin
      error_number = wrote ? ERROR_WRITE_FAULT : static_cast<int>(GetLastError());
      // A full disk may take part of the data and refuse the rest. Take
      // that part back, so that the file never ends inside a line: a
      // cut-off row would pass for a row with other values.
      if (p != data && has_position && SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
        SetEndOfFile(file);
      }
      return error_number;
    }
    p += written;
    size -= written;
  }
  return 0;
}

int FileSize(FileHandle handle, std::uint64_t& size) {
  size = 0;
  int error_number = 0;
  if (Faulted(FileOp::kSize, error_number)) return error_number;
  const HANDLE file = ToHandle(handle);
  SetLastError(NO_ERROR);
  const DWORD type = GetFileType(file);
  if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
    return static_cast<int>(GetLastError());
  }
  if (type != FILE_TYPE_DISK) {
    size = kUnknownSize;
    return 0;
  }
  LARGE_INTEGER bytes;
  if (!GetFileSizeEx(file, &bytes)) return static_cast<int>(GetLastError());
  size = bytes.QuadPart < 0 ? 0 : static_cast<std::uint64_t>(bytes.QuadPart);
  return 0;
}

int Close(FileHandle handle) {
  int error_number = 0;
  const bool faulted = Faulted(FileOp::kClose, error_number);
  if (!CloseHandle(ToHandle(handle)) && !faulted) return static_cast<int>(GetLastError());
  return faulted ? error_number : 0;
}

}  // namespace tessellog::platform
