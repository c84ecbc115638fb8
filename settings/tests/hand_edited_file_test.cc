// Settings files as people have them: edited and left unfinished, without
// the key, or exported on Windows in another encoding. Loading gets what
// they hold, and a save writes every value so that it loads back.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "common/error.h"
#include "settings/key_store.h"
#include "settings/settings_store.h"
#include "settings/text_encoding.h"
#include "test_support/file_contents.h"
#include "test_support/scratch_folder.h"
#include "test_support/window_stand_in.h"

namespace tessellog::testing {
namespace {

WindowState Moved() {
  WindowState s = DefaultWindow();
  s.top = 12;
  s.Text(TextField::InFile) = "/daten/fahrt.bin";
  s.wide = true;
  return s;
}

// Saves Moved() over a file that holds `text`, then loads the key into a
// fresh window: that window's state and the file's text after the save.
std::pair<WindowState, std::string> SaveOverAndLoadBack(const std::string& text) {
  ScratchFolder folder;
  const std::string path = folder.path() + "/tessellog.reg";
  WriteFile(path, text);
  auto store = MakeFileKeyStore(path);
  FakeSettingsView saved(Moved());
  SaveSettings(*store, saved);
  FakeSettingsView loaded;
  LoadSettings(*store, loaded);
  return {loaded.state, ReadFile(path)};
}

// The last line of the key continues a binary value onto a line that does
// not exist. A value appended behind it would be read as that line and be
// lost to the value before it.
TEST(HandEditedFileTest, ValuesAddedBehindAnUnfinishedContinuedLineLoadBack) {
  const std::string header =
      "Windows Registry Editor Version 5.00\n\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Brindlework\\Tessellog]\n"
      "\"TopPos\"=dword:00000001\n";
  const std::string endings[] = {
      "\"Note\"=hex:01,02,\\",
      "\"Note\"=hex:01,02,\\\n",
      "\"Note\"=hex(1):41,\\  \r\n",
  };
  for (const std::string& ending : endings) {
    SCOPED_TRACE(ending);
    const auto [loaded, file] = SaveOverAndLoadBack(header + ending);
    EXPECT_EQ(loaded, Moved()) << file;
    // The unfinished line stays, as every line the save does not change.
    EXPECT_NE(file.find("\"Note\"=hex"), std::string::npos);
  }
}

// The same at the end of another key's section: the key's own section,
// added behind it, must stay a section line of its own.
TEST(HandEditedFileTest, KeyAddedBehindAnUnfinishedContinuedLineLoadsBack) {
  const std::string other =
      "Windows Registry Editor Version 5.00\n\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Other]\n";
  const std::string endings[] = {
      "\"Note\"=hex:01,02,\\",
      "\"Note\"=hex:01,02,\\\\\\\n",  // three backslashes
      "\"InFile\"=hex(1):41,\\\\ \r\n",
  };
  for (const std::string& ending : endings) {
    SCOPED_TRACE(ending);
    const auto [loaded, file] = SaveOverAndLoadBack(other + ending);
    EXPECT_EQ(loaded, Moved()) << file;
    EXPECT_EQ(file.rfind(other + ending.substr(0, ending.find_last_not_of("\r\n") + 1), 0), 0u);
  }
}

// A file that exists but holds no section for the key is an absent key:
// loading leaves the window as it is and says nothing; the next save adds
// the key.
TEST(HandEditedFileTest, FileWithoutTheKeyLoadsNothingAndTheNextSaveAddsIt) {
  const std::string texts[] = {
      "",
      "\n\n",
      "\xEF\xBB\xBF",
      "Windows Registry Editor Version 5.00\r\n",
      "; nothing here yet\n",
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Other]\n\"TopPos\"=dword:00000001\n",
      std::string("\xFF\xFEW\0i\0n\0\r\0\n\0", 12),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    ScratchFolder folder;
    const std::string path = folder.path() + "/tessellog.reg";
    WriteFile(path, text);
    auto store = MakeFileKeyStore(path);
    FakeSettingsView view(Moved());
    LoadSettings(*store, view);
    EXPECT_EQ(view.state, Moved());
    EXPECT_TRUE(view.handlers.empty());
    EXPECT_EQ(SaveOverAndLoadBack(text).first, Moved());
  }
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// UTF-8 text of the Basic Multilingual Plane as UTF-16LE with its
// byte-order mark, as Windows' registry editor exports a key.
std::string Utf16Le(const std::string& utf8) {
  std::string out = "\xFF\xFE";
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    unsigned code = c;
    int length = 1;
    if (c >= 0xE0) {
      code = c & 0x0F;
      length = 3;
    } else if (c >= 0xC0) {
      code = c & 0x1F;
      length = 2;
    }
    for (int k = 1; k < length; ++k) code = code << 6 | (utf8[i + k] & 0x3F);
    out += static_cast<char>(code & 0xFF);
    out += static_cast<char>(code >> 8);
    i += length;
  }
  return out;
}

// The key of the Moved() window as an export from Windows: upper-case
// SOFTWARE, its two file names, another key with an expandable text that is
// continued over two lines, and a comment.
std::string WindowsExport(const std::string& in_file, const std::string& out_file) {
  ScratchFolder folder;
  const std::string path = folder.path() + "/tessellog.reg";
  FakeSettingsView view(Moved());
  SaveSettings(*MakeFileKeyStore(path), view);
  std::string text = ReadFile(path);
  text = Replaced(text, "Software", "SOFTWARE");
  text = Replaced(text, "\"InFile\"=\"/daten/fahrt.bin\"", "\"InFile\"=" + in_file);
  text = Replaced(text, "\"Outfile\"=\"\"", "\"Outfile\"=" + out_file);
  return text +
         "\n; exported for Anna\n"
         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brindlework\\Other]\n"
         "\"Path\"=hex(2):25,00,54,00,45,00,4d,00,\\\n  50,00,25,00,00,00\n";
}

struct EncodingCase {
  const char* label;
  friend void PrintTo(const EncodingCase& c, std::ostream* out) { *out << c.label; }
  std::string file;
  std::string in_file;   // as the window shows it, UTF-8
  std::string out_file;  // as the window shows it, UTF-8
  std::string kept;      // a piece of the other key, as the save writes it back
};

class FileEncodingTest : public ::testing::TestWithParam<EncodingCase> {};

// Texts load as the window shows them whatever the file's encoding, and a
// save writes the whole file in UTF-8, every other key and comment kept,
// so that it loads back the same.
TEST_P(FileEncodingTest, TextsLoadRightAndTheSaveWritesUtf8) {
  const EncodingCase& c = GetParam();
  ScratchFolder folder;
  const std::string path = folder.path() + "/tessellog.reg";
  WriteFile(path, c.file);
  auto store = MakeFileKeyStore(path);
  FakeSettingsView view(DefaultWindow());
  LoadSettings(*store, view);
  WindowState expected = Moved();
  expected.Text(TextField::InFile) = c.in_file;
  expected.Text(TextField::Outfile) = c.out_file;
  EXPECT_EQ(view.state, expected);

  SaveSettings(*store, view);
  const std::string saved = ReadFile(path);
  EXPECT_TRUE(IsUtf8(saved)) << saved;
  EXPECT_EQ(saved.find('\0'), std::string::npos) << saved;
  EXPECT_EQ(saved.rfind("Windows Registry Editor Version 5.00\n", 0), 0u) << saved;
  EXPECT_NE(saved.find("\n; exported for Anna\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find(c.kept), std::string::npos) << saved;
  FakeSettingsView reloaded(DefaultWindow());
  LoadSettings(*store, reloaded);
  EXPECT_EQ(reloaded.state, expected);
}

const std::string kUtf16Path = "hex(2):25,00,54,00,45,00,4d,00,\\\n  50,00,25,00,00,00";

INSTANTIATE_TEST_SUITE_P(
    Cases, FileEncodingTest,
    ::testing::Values(
        EncodingCase{"RegistryEditorUtf16",
                     Utf16Le(WithCrLf(WindowsExport("\"C:\\\\Messungen\\\\Fahrt \xC3\xBC"
                                                    "ber.bin\"",
                                                    "hex(2):43,00,3a,00,5c,00,fc,00,00,00"))),
                     "C:\\Messungen\\Fahrt \xC3\xBC"
                     "ber.bin",
                     "C:\\\xC3\xBC", "\"Path\"=hex(2):25,54,45,4d,50,25,00\n"},
        EncodingCase{"Utf8WithByteOrderMark",
                     "\xEF\xBB\xBF" + WindowsExport("\"\xE2\x82\xAC\"", "\"\xC3\xBC\""),
                     "\xE2\x82\xAC", "\xC3\xBC", kUtf16Path},
        // Texts as the original program stored them, and as an old export
        // or an editor in Windows-1252 left them.
        EncodingCase{"EightBitTexts",
                     WindowsExport("\"C:\\\\\xFC"
                                   "ber\x80.bin\"",
                                   "hex(1):fc,62,65,72"),
                     "C:\\\xC3\xBC"
                     "ber\xE2\x82\xAC.bin",
                     "\xC3\xBC"
                     "ber",
                     kUtf16Path},
        // A name of this system that is not UTF-8 (Latin-1 from an old
        // medium) still names its file: it keeps its bytes.
        EncodingCase{
            "FileNamesOfThisSystemKeepTheirBytes",
            WindowsExport("hex(1):2f,6d,fc,6c,6c,2e,62,69,6e", "hex(1):2f,6d,fc,6c,6c,2e,74,78,74"),
            "/m\xFCll.bin", "/m\xFCll.txt", kUtf16Path}),
    [](const auto& test) { return std::string(test.param.label); });

}  // namespace
}  // namespace tessellog::testing
