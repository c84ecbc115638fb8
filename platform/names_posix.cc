#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cwctype>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/utf8.h"
#include "platform/names.h"

namespace tessellog::platform {

namespace {

std::string CurrentFolder() {
  std::vector<char> buffer(256);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

bool Status(const std::string& name, struct stat* status) {
  return !name.empty() && ::stat(name.c_str(), status) == 0;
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

std::string AbsoluteName(const std::string& name) {
  if (name.empty() || name.front() == '/') return name;
  const std::string folder = CurrentFolder();
  if (folder.empty() || folder.front() != '/') return name;
  const std::string joined = folder + '/' + name;
  std::string result;
  std::size_t start = 0;
  while (start <= joined.size()) {
    std::size_t end = joined.find('/', start);
    if (end == std::string::npos) end = joined.size();
    const std::string_view part(joined.data() + start, end - start);
    if (!part.empty() && part != ".") {
      result += '/';
      result += part;
    }
    start = end + 1;
  }
  return result.empty() ? "/" : result;
}

bool IsRegularFile(const std::string& name) {
  struct stat status;
  return Status(name, &status) && S_ISREG(status.st_mode);
}

bool Exists(const std::string& name) {
  struct stat status;
  return Status(name, &status);
}

bool IsFolder(const std::string& name) {
  struct stat status;
  return Status(name, &status) && S_ISDIR(status.st_mode);
}

std::optional<FileIdentity> IdentityOfName(const std::string& name) {
  struct stat st;
  if (::stat(name.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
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
  // The C library's tables of the UTF-8 locale; a program may run in the
  // "C" locale, whose tables know ASCII only.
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

}  // namespace tessellog::platform
