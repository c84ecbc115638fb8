/*
 * Standard streams are handled through their descriptors, and fstat answers what lies behind them.
 * OpenClosedStandardStreams must run before anything else is opened, as it relies on the system
 * handing out the lowest free number. Modules are loaded with dlopen and their handles are never
 * closed, so an entry function stays valid until the process ends.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/process.h"

namespace tessellog::platform {
namespace {

// The values of StandardStream are the descriptor numbers 0, 1 and 2, and must stay so.
int Descriptor(StandardStream stream) {
  return static_cast<int>(stream);
}

bool Stat(StandardStream stream, struct stat& st) {
  return ::fstat(Descriptor(stream), &st) == 0;
}

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

void ShowUtf8OnConsole() {}

void PrintToParentConsole() {}

ClosedStreams OpenClosedStandardStreams() {
  bool closed[3] = {};
  for (int fd = 0; fd < 3; ++fd) {
    // Only EBADF means that the descriptor is closed.
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    closed[fd] = true;
    // The lowest free number is taken, which is this one: the lower ones
    // are open by now.
    const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    // A failed open gives -1, which differs from each fd and so ends here too.
    if (null != fd) {
      // Without a null device nothing is safe to open; better stop at once.
      ::_exit(127);
    }
  }
  return {closed[0], closed[1], closed[2]};
}

bool IsTerminal(StandardStream stream) {
  return ::isatty(Descriptor(stream)) == 1;
}

bool IsFolder(StandardStream stream) {
  struct stat st;
  return Stat(stream, st) && S_ISDIR(st.st_mode);
}

bool SameFile(StandardStream a, StandardStream b) {
  struct stat sa, sb;
  // Inode numbers repeat across file systems, so the device has to match as well.
  return Stat(a, sa) && Stat(b, sb) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool IsFile(StandardStream stream, const std::string& name) {
  struct stat ss, sn;
  return Stat(stream, ss) && ::stat(name.c_str(), &sn) == 0 && ss.st_dev == sn.st_dev &&
         ss.st_ino == sn.st_ino;
}

File DuplicateStream(StandardStream stream) {
  // The copy gets the lowest free number from 3 up, so it cannot land in a standard stream's
  // place.
  return File(::fcntl(Descriptor(stream), F_DUPFD_CLOEXEC, 3));
}

File OpenNullDevice() {
  return File(::open("/dev/null", O_WRONLY | O_CLOEXEC));
}

LocalTime LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_mon counts from 0 and tm_year from 1900: March 2024 arrives as 2 and 124.
  return {local.tm_mon + 1, local.tm_mday, local.tm_hour,
          local.tm_min,     local.tm_sec,  local.tm_year + 1900};
}

bool LoadsModules() {
  return true;
}

std::optional<std::string> ProgramFolder() {
  char own[4096];
  const ssize_t length = ::readlink("/proc/self/exe", own, sizeof own - 1);
  if (length <= 0) return std::nullopt;
  // readlink writes no terminating zero, so the length bounds the text. "/opt/app/run" is then cut
  // after its last slash, to "/opt/app/".
  std::string folder(own, static_cast<std::size_t>(length));
  folder.erase(folder.rfind('/') + 1);
  return folder;
}

std::string ModuleEnding() {
  return ".so";
}

ModuleLoad LoadModuleFunction(const std::string& path, const std::string& function,
                              ModuleEntry& entry, std::string& why) {
  // RTLD_NOW resolves all functions at load, so a missing one shows up here and not at a later
  // call.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlopen tells no missing file from a broken one.
    if (::access(path.c_str(), F_OK) != 0) return ModuleLoad::kAbsent;
    why = ::dlerror();
    return ModuleLoad::kUnloadable;
  }
  void* found = ::dlsym(handle, function.c_str());
  if (found == nullptr) return ModuleLoad::kNoFunction;
  entry = reinterpret_cast<ModuleEntry>(found);
  return ModuleLoad::kLoaded;
}

}  // namespace tessellog::platform
