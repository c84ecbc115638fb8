#include "recording_reporter.h"

#include <filesystem>

#include "error.h"
#include "file_contents.h"

namespace tessellog::testing {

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

RunResult RunConvert(const ConvertSettings& settings, platform::FileSystem& files) {
  RunResult result;
  RecordingReporter reporter;
  try {
    Convert(settings, reporter, files);
  } catch (const Error& e) {
    result.error = e.what();
  }
  result.events = reporter.events;
  result.output = ReadFile(settings.Outfile);
  return result;
}

int OpenDescriptorCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

}  // namespace tessellog::testing
