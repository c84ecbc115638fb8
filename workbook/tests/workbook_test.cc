// A workbook written where names go beyond ASCII: the user's output name
// and the system's temporary folder, in which the library packs it.
#include <gtest/gtest.h>

#include <zlib.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

std::uint32_t Little(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
  }
  return value;
}

// The unpacked bytes of the member `name` of the ZIP archive `zip` (no
// ZIP64, no archive comment: as the library writes small workbooks), or ""
// when it has none.
std::string ZipMember(const std::string& zip, const std::string& name) {
  const std::size_t end = zip.size() - 22;  // the end of central directory record
  if (zip.size() < 22 || Little(zip, end, 4) != 0x06054b50) return "";
  std::size_t entry = Little(zip, end + 16, 4);
  for (std::uint32_t i = Little(zip, end + 10, 2); i > 0; --i) {
    const std::uint32_t name_size = Little(zip, entry + 28, 2);
    const std::size_t next =
        entry + 46 + name_size + Little(zip, entry + 30, 2) + Little(zip, entry + 32, 2);
    if (zip.compare(entry + 46, name_size, name) == 0) {
      const std::size_t local = Little(zip, entry + 42, 4);
      const std::size_t data = local + 30 + Little(zip, local + 26, 2) + Little(zip, local + 28, 2);
      std::string packed = zip.substr(data, Little(zip, entry + 20, 4));
      std::string out(Little(zip, entry + 24, 4), '\0');
      if (Little(zip, entry + 10, 2) == 0) return packed;  // stored
      z_stream stream{};
      inflateInit2(&stream, -MAX_WBITS);  // raw deflate, as ZIP holds it
      stream.next_in = reinterpret_cast<Bytef*>(packed.data());
      stream.avail_in = static_cast<uInt>(packed.size());
      stream.next_out = reinterpret_cast<Bytef*>(out.data());
      stream.avail_out = static_cast<uInt>(out.size());
      const int result = inflate(&stream, Z_FINISH);
      inflateEnd(&stream);
      return result == Z_STREAM_END ? out : "";
    }
    entry = next;
  }
  return "";
}

// The texts of the cells' values (<v>...</v>) in a sheet's XML.
std::vector<std::string> CellValues(const std::string& sheet) {
  std::vector<std::string> values;
  for (std::size_t at = sheet.find("<v>"); at != std::string::npos;
       at = sheet.find("<v>", at + 3)) {
    values.push_back(sheet.substr(at + 3, sheet.find("</v>", at) - at - 3));
  }
  return values;
}

// The window runs in the user's locale, which Qt sets for the C library: a
// German one makes printf write decimal commas. A number cell must read
// back in any spreadsheet, so its value is written with a point whatever
// the locale (the test's locale comes from the test's setup, through
// LOCPATH; where it is missing, as on Windows, the test is skipped).
TEST(Workbook, NumbersHaveAPointUnderACommaLocale) {
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
    GTEST_SKIP() << "no locale de_DE.UTF-8";
  }
  testing::ScratchFolder scratch;
  const std::string log = scratch.Path("trip.bin");
  testing::WriteFile(
      log, testing::Concat({testing::Record5(1, 3, 0x0B40, 100),
                            testing::Record5(2, 900, 0x0B41, 101), testing::kEndMarker5}));
  ConvertSettings settings = testing::DefaultSettings(log, scratch.Path("trip.xlsx"));
  settings.Use16BitTemp = true;
  testing::RecordingReporter reporter;
  Convert(settings, reporter, platform::SystemFiles(), LinkedXlsxWriter(), 2026);
  std::setlocale(LC_NUMERIC, saved.c_str());

  const std::vector<std::string> values = CellValues(
      ZipMember(testing::ReadFile(scratch.Path("trip.xlsx")), "xl/worksheets/sheet1.xml"));
  ASSERT_FALSE(values.empty());
  bool fraction = false;
  for (const std::string& value : values) {
    EXPECT_EQ(value.find(','), std::string::npos) << value;
    fraction = fraction || value.find('.') != std::string::npos;
  }
  EXPECT_TRUE(fraction) << "no number with a fraction was written";
}

}  // namespace
}  // namespace tessellog::workbook
