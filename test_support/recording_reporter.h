// Runs of the engine as a test sees them: what the user was told, what the
// table holds, what was thrown.
#pragma once

#include <string>
#include <vector>

#include "engine/convert.h"
#include "engine/convert_settings.h"
#include "platform/file.h"

namespace tessellog::testing {

// Records every call in order as "status: ..." and "error: ...".
class RecordingReporter : public ConvertReporter {
 public:
  void ShowStatus(const std::string& text) override { events.push_back("status: " + text); }
  void ShowError(const std::string& text) override { events.push_back("error: " + text); }
  std::vector<std::string> events;
};

// The window's initial state with the two names, started at 01.01 00:00:00.
ConvertSettings DefaultSettings(const std::string& in, const std::string& out);

// Result of one Convert call: the output text (or "<none>" when no output
// file exists), the reporter's events and the message of a thrown Error.
struct RunResult {
  std::string output;
  std::vector<std::string> events;
  std::string error;  // empty when Convert returned normally
};
// With `buffers`, the run uses those, as a run of a batch does.
RunResult RunConvert(const ConvertSettings& settings,
                     platform::FileSystem& files = platform::SystemFiles(),
                     ConvertBuffers* buffers = nullptr);

// The reporter's events of the two foreseen failures.
inline const std::vector<std::string> kLogFailure = {"status: Ein Fehler ist aufgetreten.",
                                                     "error: Logdatei kann nicht geöffnet werden!"};
inline const std::vector<std::string> kOutputFailure = {
    "status: Ein Fehler ist aufgetreten.", "error: Ausgabedatei kann nicht erstellt werden!"};

// Number of file descriptors (on Windows: handles) this process holds open.
int OpenDescriptorCount();

}  // namespace tessellog::testing
