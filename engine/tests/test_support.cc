#include "test_support.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "error.h"

namespace tessellog::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tessellog-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  if (!std::filesystem::is_regular_file(path)) return "<none>";
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

int OpenDescriptorCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

ConvertSettings DefaultSettings(const std::string& in, const std::string& out) {
  ConvertSettings settings;
  settings.InFile = in;
  settings.Outfile = out;
  settings.StartMonth = 1;
  settings.StartDay = 1;
  settings.StartHour = 0;
  settings.StartMinute = 0;
  settings.StartSecond = 0;
  return settings;
}

RunResult RunConvert(const ConvertSettings& settings) {
  RunResult result;
  RecordingReporter reporter;
  try {
    Convert(settings, reporter);
  } catch (const Error& e) {
    result.error = e.what();
  }
  result.events = reporter.events;
  result.output = ReadFile(settings.Outfile);
  return result;
}

Bytes Record4(unsigned pos, unsigned shock, unsigned temp, unsigned lum) {
  return {static_cast<std::uint8_t>(((shock >> 8) << 6) | (pos & 63)),
          static_cast<std::uint8_t>(shock & 255), static_cast<std::uint8_t>(temp),
          static_cast<std::uint8_t>(lum)};
}

Bytes Concat(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace tessellog::testing
