#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "system.h"

namespace tessellog::cli::system {
namespace {

int Descriptor(Stream stream) {
  return static_cast<int>(stream);
}

bool Stat(Stream stream, struct stat& st) {
  return ::fstat(Descriptor(stream), &st) == 0;
}

}  // namespace

std::vector<std::string> Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

void ShowUtf8OnConsole() {}

ClosedStreams OpenClosedStandardStreams() {
  bool closed[3] = {};
  for (int fd = 0; fd < 3; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    closed[fd] = true;
    // The lowest free number is taken, which is this one: the lower ones
    // are open by now.
    const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null != fd) {
      // Without a null device nothing is safe to open; better stop at once.
      ::_exit(127);
    }
  }
  return {closed[0], closed[1], closed[2]};
}

bool IsTerminal(Stream stream) {
  return ::isatty(Descriptor(stream)) == 1;
}

bool IsFolder(Stream stream) {
  struct stat st;
  return Stat(stream, st) && S_ISDIR(st.st_mode);
}

bool SameFile(Stream a, Stream b) {
  struct stat sa, sb;
  return Stat(a, sa) && Stat(b, sb) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool IsFile(Stream stream, const std::string& name) {
  struct stat ss, sn;
  return Stat(stream, ss) && ::stat(name.c_str(), &sn) == 0 && ss.st_dev == sn.st_dev &&
         ss.st_ino == sn.st_ino;
}

std::string ComparableName(const std::string& path) {
  return path;
}

bool HasOtherNames(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0 && st.st_nlink > 1;
}

platform::File DuplicateStream(Stream stream) {
  return platform::File(::fcntl(Descriptor(stream), F_DUPFD_CLOEXEC, 3));
}

StartTime LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

ModuleEntry ModuleFunction(const std::string& module, const std::string& function,
                           std::string& problem) {
  char own[4096];
  const ssize_t length = ::readlink("/proc/self/exe", own, sizeof own - 1);
  if (length <= 0) {
    problem = "der Ordner von tessellog-convert ist nicht zu finden";
    return nullptr;
  }
  std::string folder(own, static_cast<std::size_t>(length));
  folder.erase(folder.rfind('/') + 1);
  const std::string file = module + ".so";
  std::string installed = TESSELLOG_MODULE_DIR_FROM_PROGRAM "/" + file;
  if (installed.front() != '/') installed = folder + installed;
  std::string reasons;
  for (const std::string& path : {folder + file, installed}) {
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      if (::access(path.c_str(), F_OK) == 0) reasons += std::string("; ") + ::dlerror();
      continue;
    }
    // The module stays loaded: Qt does not expect to be unloaded.
    if (void* entry = ::dlsym(handle, function.c_str())) {
      return reinterpret_cast<ModuleEntry>(entry);
    }
    reasons += "; " + path + " hat keine Funktion " + function;
  }
  problem = file + " ist nicht zu laden (gesucht in " + folder + " und " +
            installed.substr(0, installed.rfind('/')) + ")" + reasons;
  return nullptr;
}

platform::File OpenNullDevice() {
  return platform::File(::open("/dev/null", O_WRONLY | O_CLOEXEC));
}

}  // namespace tessellog::cli::system
