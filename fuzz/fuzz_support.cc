/*
 * Keeps one scratch folder per process and ends the process on a failed check. The first
 * ProcessFolder call picks a base, sweeps it, then creates a folder named after the process id;
 * later calls return the same path. Fail also reports a folder that cannot be made.
 */
#include "fuzz/fuzz_support.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace tessellog::fuzz {
namespace {

constexpr std::string_view kPrefix = "tessellog-fuzz-";

// libFuzzer ends the process without running destructors, so each process
// first removes the folders of processes that are gone.
void RemoveFoldersOfEndedProcesses(const std::string& base) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(base, error)) {
    const std::string name = entry.path().filename().string();
    if (name.compare(0, kPrefix.size(), kPrefix) != 0) continue;
    const std::string digits = name.substr(kPrefix.size());
    // Digits only: a name ending in "12a" or "-1" is left alone.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const long pid = std::strtol(digits.c_str(), nullptr, 10);
    // Signal 0 sends nothing and only tests for the process; EPERM means it lives under another
    // user, so its folder stays.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      std::filesystem::remove_all(entry.path(), error);
    }
  }
}

std::string MakeScratchFolder() {
  std::string base = "/dev/shm";
  if (!std::filesystem::is_directory(base) || ::access(base.c_str(), W_OK) != 0) {
    const char* tmp = std::getenv("TMPDIR");
    base = tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp";
  }
  RemoveFoldersOfEndedProcesses(base);
  const std::string path = base + "/" + std::string(kPrefix) + std::to_string(::getpid());
  std::error_code error;
  // A reused process id can leave a folder here that the sweep skipped, since this process is
  // alive.
  std::filesystem::remove_all(path, error);
  // An existing folder also returns false, so it is never shared.
  if (!std::filesystem::create_directory(path, error)) Fail("cannot create", path);
  return path;
}

struct Scratch {
  std::string path = MakeScratchFolder();
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

const std::string& ProcessFolder() {
  static const Scratch scratch;
  return scratch.path;
}

void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "\nProperty violated: %s\n%s\n", what, detail.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace tessellog::fuzz
