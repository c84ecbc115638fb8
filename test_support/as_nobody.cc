/*
 * Lets a process running as root find out what an account without root's rights can do.
 * GiveToNobody changes the owner of a tree; ReportAsNobody forks, drops the rights in the child
 * alone and brings the body's string back through a pipe. The caller stays root, and what the body
 * changes in memory is lost with the child.
 */
#include "test_support/as_nobody.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace tessellog::testing {

bool GiveToNobody(const std::string& path) {
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) return false;
  bool all = ::lchown(path.c_str(), nobody->pw_uid, nobody->pw_gid) == 0;
  std::error_code error;
  // symlink_status does not follow links, so a link to a folder changes owner itself but its
  // target is not walked.
  if (std::filesystem::is_directory(std::filesystem::symlink_status(path, error))) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path, error)) {
      // The call stands before "&& all" so that it still runs for the remaining entries after one
      // has failed.
      all = ::lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid) == 0 && all;
    }
  }
  return all && !error;
}

std::optional<std::string> ReportAsNobody(const std::function<std::string()>& body) {
  static const char kCannot[] = "<cannot become nobody>";
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) return std::nullopt;
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    return std::nullopt;
  }
  if (child == 0) {
    ::close(pipe_ends[0]);
    std::string report = kCannot;
    // The user goes last: once setuid has succeeded, the process may no longer change its groups.
    if (::setgroups(0, nullptr) == 0 && ::setgid(nobody->pw_gid) == 0 &&
        ::setuid(nobody->pw_uid) == 0) {
      try {
        report = body();
      } catch (const std::exception& e) {
        report = std::string("<") + e.what() + ">";
      }
    }
    for (std::size_t done = 0; done < report.size();) {
      const ssize_t n = ::write(pipe_ends[1], report.data() + done, report.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  std::string report;
  char buffer[4096];
  // Reads to end of file before waiting, since a child with a report larger than the pipe holds
  // would otherwise block in write and never exit.
  for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (report == kCannot) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return report + "<child ended abnormally>";
  return report;
}

}  // namespace tessellog::testing
