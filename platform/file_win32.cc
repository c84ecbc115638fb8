// Win32 implementation of the file layer, over CreateFileW, ReadFile,
// WriteFile and GetFileSizeEx. Names arrive as UTF-8 and are handed to the
// wide-character calls, so every name the user can type works.
//
// Share modes give the holding rules: the log is opened shared for reading
// only, so that no one may write it while a run reads it and a file that
// someone writes cannot be opened as a log; the output is opened for writing
// and shared for reading only, so that it is refused while any other handle
// writes it or reads it without sharing writing (as a log is read), and no
// writer or log reader can open it while it is written. Windows enforces
// them for every program, not only for this one. The "output must not be
// the open log" rule is checked once more by volume serial number and file
// index before the output is emptied, so it holds whatever name leads to
// the file.
#include "common/windows_api.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/file.h"
#include "platform/system_error.h"

// "An operation is not supported on a directory": the number for a folder
// where a file was asked for (older SDK headers lack the name).
#ifndef ERROR_DIRECTORY_NOT_SUPPORTED
#define ERROR_DIRECTORY_NOT_SUPPORTED 336L
#endif
#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif

namespace tessellog::platform {
namespace {

HANDLE ToHandle(FileHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

FileHandle FromHandle(HANDLE handle) {
  return reinterpret_cast<FileHandle>(handle);
}

}  // namespace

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

bool Utf8Name(const std::wstring& wide, std::string& name) {
  if (wide.size() > 0x7FFFFFFF) return false;
  const int size = static_cast<int>(wide.size());
  name.clear();
  if (size == 0) return true;
  const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), size, nullptr,
                                         0, nullptr, nullptr);
  if (length <= 0) return false;
  name.assign(static_cast<std::size_t>(length), '\0');
  return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), size, name.data(), length,
                             nullptr, nullptr) == length;
}

namespace {

int OpenRaw(const std::string& name, DWORD access, DWORD disposition, DWORD flags, File& opened) {
  if (name.empty()) return ERROR_FILE_NOT_FOUND;
  std::wstring wide;
  if (!WideName(name, wide)) return ERROR_INVALID_NAME;
  // Either file may be read by others meanwhile, never written or deleted.
  const HANDLE file =
      CreateFileW(wide.c_str(), access, FILE_SHARE_READ, nullptr, disposition, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A folder cannot be opened as a file: access to it is denied. Named
    // as what it is, so that the user learns why.
    if (error == ERROR_ACCESS_DENIED) {
      const DWORD attributes = GetFileAttributesW(wide.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return ERROR_DIRECTORY_NOT_SUPPORTED;
      }
    }
    return static_cast<int>(error);
  }
  opened = File(FromHandle(file));
  return 0;
}

// Files on a disk have a size and a position; pipes, consoles and devices
// such as NUL have neither.
bool IsDiskFile(HANDLE file) {
  return GetFileType(file) == FILE_TYPE_DISK;
}

// True for a handle that may append but not write in place (FILE_APPEND_DATA
// without FILE_WRITE_DATA): each of its writes lands at the file's end,
// wherever its file pointer stands. The access a handle was granted is known
// to the system's object manager only.
bool AppendsOnly(HANDLE file) {
  struct BasicInformation {
    ULONG attributes;
    ACCESS_MASK granted_access;
    ULONG handle_count, pointer_count, paged_pool_charge, non_paged_pool_charge, reserved[3];
    ULONG name_information_length, type_information_length, security_descriptor_length;
    LARGE_INTEGER create_time;
  };
  using Query = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
  static const auto query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
  constexpr int kObjectBasicInformation = 0;
  BasicInformation info{};
  if (query == nullptr || query(file, kObjectBasicInformation, &info, sizeof info, nullptr) != 0) {
    return false;
  }
  return (info.granted_access & FILE_WRITE_DATA) == 0 &&
         (info.granted_access & FILE_APPEND_DATA) != 0;
}

class Win32Files final : public FileSystem {
 public:
  int OpenForReading(const std::string& name, FileHandle& handle) override {
    handle = kNoFile;
    File file;
    if (int error = OpenRaw(name, GENERIC_READ, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, file)) {
      return error;
    }
    handle = file.Release();
    return 0;
  }

  int CreateForWriting(const std::string& name, const MustDiffer& must_differ,
                       FileHandle& handle) override {
    // OPEN_ALWAYS, not CREATE_ALWAYS: the file may turn out to be the log
    // itself, and must not be emptied before that is ruled out.
    handle = kNoFile;
    File file;
    if (int error = OpenRaw(name, GENERIC_WRITE, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, file)) {
      return error;
    }
    const HANDLE opened = ToHandle(file.get());
    if (must_differ.open != kNoFile || must_differ.known != nullptr) {
      FileIdentity out, other;
      if (const int error = IdentityOf(file.get(), out)) {
        // Pipes and devices have no identity to compare, and are no log.
        if (IsDiskFile(opened)) return error;
      } else if ((must_differ.open != kNoFile && IdentityOf(must_differ.open, other) == 0 &&
                  out == other) ||
                 (must_differ.known != nullptr && must_differ.known->contains(out))) {
        return ERROR_BUSY;
      }
    }
    if (IsDiskFile(opened) && !SetEndOfFile(opened)) return static_cast<int>(GetLastError());
    handle = file.Release();
    return 0;
  }

  int Read(FileHandle handle, void* buffer, std::size_t size, std::size_t& got) override {
    got = 0;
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

  int Write(FileHandle handle, const void* data, std::size_t size, std::size_t& written) override {
    written = 0;
    const HANDLE file = ToHandle(handle);
    const char* p = static_cast<const char*>(data);
    while (written < size) {
      const std::size_t left = size - written;
      const DWORD ask = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
      DWORD taken = 0;
      const bool wrote = WriteFile(file, p + written, ask, &taken, nullptr);
      // A full disk may take part of the data and refuse the rest: `written`
      // counts that part, which the caller cuts back where it must.
      written += taken;
      if (!wrote) return static_cast<int>(GetLastError());
      if (taken == 0) return ERROR_WRITE_FAULT;  // no progress and no reason: do not spin
    }
    return 0;
  }

  int WritePosition(FileHandle handle, std::uint64_t& position) override {
    position = 0;
    const HANDLE file = ToHandle(handle);
    if (!IsDiskFile(file)) return ERROR_SEEK_ON_DEVICE;
    LARGE_INTEGER at{};
    if (AppendsOnly(file)) {
      if (!GetFileSizeEx(file, &at)) return static_cast<int>(GetLastError());
    } else if (!SetFilePointerEx(file, {}, &at, FILE_CURRENT)) {
      return static_cast<int>(GetLastError());
    }
    position = static_cast<std::uint64_t>(at.QuadPart);
    return 0;
  }

  // No room is set aside on Windows: a gain there was never measured.
  int Reserve(FileHandle, std::uint64_t, std::uint64_t) override { return ERROR_NOT_SUPPORTED; }

  int Truncate(FileHandle handle, std::uint64_t size) override {
    const HANDLE file = ToHandle(handle);
    if (!IsDiskFile(file)) return ERROR_SEEK_ON_DEVICE;
    // SetEndOfFile cuts at the file pointer; the pointer is put back after,
    // as cutting a file does not move it elsewhere.
    LARGE_INTEGER was{};
    if (!SetFilePointerEx(file, {}, &was, FILE_CURRENT)) return static_cast<int>(GetLastError());
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(size);
    int error_number = 0;
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) {
      error_number = static_cast<int>(GetLastError());
    }
    SetFilePointerEx(file, was, nullptr, FILE_BEGIN);
    return error_number;
  }

  int FileSize(FileHandle handle, std::uint64_t& size) override {
    size = 0;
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

  int Close(FileHandle handle) override {
    return CloseHandle(ToHandle(handle)) ? 0 : static_cast<int>(GetLastError());
  }

  bool TakesWritesFromAnotherThread() const override { return true; }
  bool TakesReadsFromAnotherThread() const override { return true; }
};

}  // namespace

void PrepareProcess() {
  // Windows has no signal for a file-size limit: a write beyond what a file
  // system takes fails as any other write does.
}

unsigned UsableProcessors() {
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) return 1;
  return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
}

FileSystem& SystemFiles() {
  static Win32Files files;
  return files;
}

FileSystem& SystemFilesWaitingForWriters() {
  // A named pipe opens only once its server is there; there is no writer
  // to wait for.
  return SystemFiles();
}

int IdentityOf(FileHandle handle, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(ToHandle(handle), &info)) {
    return static_cast<int>(GetLastError());
  }
  identity = {info.dwVolumeSerialNumber,
              (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  return 0;
}

ErrorKind KindOf(int error_number) {
  switch (static_cast<DWORD>(error_number)) {
    case ERROR_FILE_NOT_FOUND:
      return ErrorKind::kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
      return ErrorKind::kFolderNotFound;
    case ERROR_DIRECTORY:
      return ErrorKind::kNotAFolder;
    case ERROR_FILENAME_EXCED_RANGE:
      return ErrorKind::kNameTooLong;
    case ERROR_CANT_RESOLVE_FILENAME:
      return ErrorKind::kLinkLoop;
    case ERROR_DIRECTORY_NOT_SUPPORTED:
      return ErrorKind::kIsFolder;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
      return ErrorKind::kAccessDenied;
    case ERROR_TOO_MANY_OPEN_FILES:
      return ErrorKind::kTooManyFiles;
    case ERROR_WRITE_PROTECT:
      return ErrorKind::kReadOnly;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ErrorKind::kDiskFull;
    case ERROR_DISK_QUOTA_EXCEEDED:
      return ErrorKind::kQuotaExceeded;
    case ERROR_BUSY:
    case ERROR_PIPE_BUSY:
      return ErrorKind::kBusy;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return ErrorKind::kShareRefused;
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_DRIVE:
      return ErrorKind::kNoDevice;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return ErrorKind::kInvalidName;
    case ERROR_IO_DEVICE:
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
      return ErrorKind::kDeviceError;
    case ERROR_FILE_TOO_LARGE:
      return ErrorKind::kFileTooBig;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return ErrorKind::kPipeClosed;
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_SEM_TIMEOUT:
      return ErrorKind::kConnectionLost;
    default:
      return ErrorKind::kOther;
  }
}

int IoErrorNumber() {
  return ERROR_IO_DEVICE;
}

int OutOfMemoryErrorNumber() {
  return ERROR_NOT_ENOUGH_MEMORY;
}

void ClearStreamError() {
  errno = 0;
  _doserrno = 0;
}

int LastStreamError() {
  // The runtime keeps the system's number of a failed call in _doserrno;
  // its own checks set errno alone, EBADF for a stream without a handle.
  if (_doserrno != 0) return static_cast<int>(_doserrno);
  if (errno == EBADF) return ERROR_INVALID_HANDLE;
  return errno != 0 ? IoErrorNumber() : 0;
}

bool IsClosedStreamError(int error_number) {
  return static_cast<DWORD>(error_number) == ERROR_INVALID_HANDLE;
}

}  // namespace tessellog::platform
