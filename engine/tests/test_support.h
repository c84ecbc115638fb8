// Fixtures shared by the engine's tests: a scratch folder, byte files and a
// reporter that records what a run tells the user.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "convert.h"
#include "convert_settings.h"

namespace tessellog::testing {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string Path(const std::string& name) const { return (root_ / name).string(); }

 private:
  std::filesystem::path root_;
};

void WriteFile(const std::string& path, const Bytes& bytes);
std::string ReadFile(const std::string& path);

// Number of file descriptors (on Windows: handles) this process holds open.
int OpenDescriptorCount();

// Records every call in order as "status: ..." and "error: ...".
class RecordingReporter : public ConvertReporter {
 public:
  void ShowStatus(const std::string& text) override { events.push_back("status: " + text); }
  void ShowError(const std::string& text) override { events.push_back("error: " + text); }
  std::vector<std::string> events;
};

// The window's initial state, started at 01.01 00:00:00.
ConvertSettings DefaultSettings(const std::string& in, const std::string& out);

// Result of one Convert call: the output text (or "<none>" when no output
// file exists), the reporter's events and the message of a thrown Error.
struct RunResult {
  std::string output;
  std::vector<std::string> events;
  std::string error;  // empty when Convert returned normally
};
RunResult RunConvert(const ConvertSettings& settings);

// The reporter's events of the two foreseen failures.
inline const std::vector<std::string> kLogFailure = {"status: Ein Fehler ist aufgetreten.",
                                                     "error: Logdatei kann nicht geöffnet werden!"};
inline const std::vector<std::string> kOutputFailure = {
    "status: Ein Fehler ist aufgetreten.", "error: Ausgabedatei kann nicht erstellt werden!"};

// System error numbers of the platform's file layer with the message each
// gives; each message appears, and the last number has none of its own.
struct SystemError {
  int error_number;
  const char* message;
};
extern const std::vector<SystemError> kSystemErrors;
// What a failing disk reports (EIO; ERROR_CRC on Windows), which has no
// message of its own, and that message.
extern const int kDiskError;
extern const std::string kDiskErrorMessage;

// Four-byte record bytes for the given fields.
Bytes Record4(unsigned pos, unsigned shock, unsigned temp, unsigned lum);
inline const Bytes kEndMarker4 = {255, 255, 255, 255};

Bytes Concat(const std::vector<Bytes>& parts);

}  // namespace tessellog::testing
