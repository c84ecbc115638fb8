#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <ctime>
#include <cwctype>
#include <string_view>
#include <unordered_set>

#include "system.h"
#include "utf8.h"

namespace tessellog::cli::system {
namespace {

int Descriptor(Stream stream) {
  return static_cast<int>(stream);
}

bool Stat(Stream stream, struct stat& st) {
  return ::fstat(Descriptor(stream), &st) == 0;
}

// `name` with the case of each ASCII letter swapped: a name that a folder
// where case counts holds apart from `name`, whatever its language.
std::string OtherCase(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return name;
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

std::optional<platform::FileIdentity> IdentityOf(const std::string& name) {
  struct stat st;
  if (::stat(name.c_str(), &st) != 0) return std::nullopt;
  return platform::FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                                static_cast<std::uint64_t>(st.st_ino)};
}

bool FoldsCase(const std::string& folder) {
  // Neither the file system's type (FUSE file systems all report one) nor
  // the mount options tell, and ext4 folds case folder by folder: the
  // folder itself is asked. A name of its listing with an ASCII letter is
  // looked up in the other case: found, though the listing does not hold
  // that spelling, the folder folds case. Only an empty folder, or one
  // without such a name, gets a probe file, which goes again at once.
  // Identities cannot decide: FUSE file systems may give each spelling a
  // number of its own.
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  std::unordered_set<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) names.insert(entry->d_name);
    ::closedir(dir);
  } else {
    return false;
  }
  struct stat st;
  for (const std::string& name : names) {
    const std::string other = OtherCase(name);
    if (other == name) continue;
    if (names.contains(other)) return false;
    return ::lstat((prefix + other).c_str(), &st) == 0;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string probe =
        ".tessellog-probe-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    const int fd = ::open((prefix + probe).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      // Nothing can be created there, so no two names can meet.
      return false;
    }
    ::close(fd);
    const bool folds = ::lstat((prefix + OtherCase(probe)).c_str(), &st) == 0;
    ::unlink((prefix + probe).c_str());
    return folds;
  }
  return false;
}

std::string CaseFolded(const std::string& name) {
  // The C library's tables of the UTF-8 locale; the converter itself runs
  // in the "C" locale, whose tables know ASCII only.
  static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  std::string folded;
  folded.reserve(name.size());
  for (std::string_view rest = name; !rest.empty();) {
    const Utf8Character character = TakeUtf8Character(rest);
    if (character.bytes.empty()) {
      // Not UTF-8: the byte as it is.
      folded.push_back(rest.front());
      rest.remove_prefix(1);
      continue;
    }
    auto upper = static_cast<wint_t>(character.code_point);
    if (utf8 != locale_t{}) {
      upper = ::towupper_l(upper, utf8);
    } else if (upper < 0x80) {
      upper = static_cast<wint_t>(std::toupper(static_cast<int>(upper)));
    }
    AppendUtf8(static_cast<char32_t>(upper), &folded);
  }
  return folded;
}

int MoveOver(const std::string& from, const std::string& to) {
  struct stat old;
  if (::stat(to.c_str(), &old) == 0 && ::chmod(from.c_str(), old.st_mode & 07777) != 0) {
    return errno;
  }
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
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
