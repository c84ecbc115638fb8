#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "names.h"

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

}  // namespace tessellog::platform
