// A workbook written where names go beyond ASCII: the user's output name
// and the system's temporary folder, in which the library packs it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#ifdef _WIN32
#include "common/windows_api.h"
#endif

#include "test_support/file_contents.h"
#include "test_support/log_bytes.h"
#include "test_support/recording_reporter.h"
#include "test_support/scratch_folder.h"
#include "workbook/workbook.h"

namespace tessellog::workbook {
namespace {

namespace fs = std::filesystem;

std::string Utf8(const fs::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

// The system's temporary folder set to `folder` while it lives.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const fs::path& folder) {
#ifdef _WIN32
    // GetTempPathW asks TMP first.
    SetEnvironmentVariableW(L"TMP", folder.wstring().c_str());
#else
    setenv("TMPDIR", folder.c_str(), 1);
#endif
  }
  ~TemporaryFolder() {
#ifdef _WIN32
    SetEnvironmentVariableW(L"TMP", saved_.empty() ? nullptr : saved_.c_str());
#else
    if (saved_.empty()) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", saved_.c_str(), 1);
    }
#endif
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

 private:
#ifdef _WIN32
  std::wstring saved_ = [] {
    wchar_t value[32768] = L"";
    return GetEnvironmentVariableW(L"TMP", value, 32768) ? std::wstring(value) : std::wstring();
  }();
#else
  std::string saved_ = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "";
#endif
};

// "Übersicht.xlsx" in a folder "Ausgabe-Ü", packed in a temporary folder in
// Cyrillic (beyond a Western European Windows code page): the workbook is
// whole where the user named it, and the temporary folder is left empty.
TEST(Workbook, WrittenWhereNamesGoBeyondAscii) {
  testing::ScratchFolder scratch;
  const fs::path base = fs::u8path(scratch.path());
  const fs::path temporary = base / fs::u8path("Временные файлы");
  const fs::path folder = base / fs::u8path("Ausgabe-Ü");
  fs::create_directory(temporary);
  fs::create_directory(folder);
  const std::string log = scratch.Path("trip.bin");
  testing::WriteFile(
      log, testing::Concat({testing::Record5(1, 3, 0x0B40, 100),
                            testing::Record5(2, 900, 0x0B41, 101), testing::kEndMarker5}));
  const fs::path book = folder / fs::u8path("Übersicht.xlsx");

  ConvertSettings settings = testing::DefaultSettings(log, Utf8(book));
  settings.Use16BitTemp = true;
  testing::RecordingReporter reporter;
  {
    const TemporaryFolder temporary_folder(temporary);
    Convert(settings, reporter, platform::SystemFiles(), LinkedXlsxWriter(), 2026);
  }

  for (const std::string& event : reporter.events)
    EXPECT_EQ(event.rfind("error: ", 0), std::string::npos) << event;
  std::ifstream in(book, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.substr(0, 4), std::string("PK\x03\x04", 4));
  // The central directory names the parts uncompressed.
  EXPECT_NE(bytes.find("xl/worksheets/sheet1.xml"), std::string::npos);
  for (const auto& left : fs::directory_iterator(temporary))
    ADD_FAILURE() << "left: " << Utf8(left.path());
}

}  // namespace
}  // namespace tessellog::workbook
