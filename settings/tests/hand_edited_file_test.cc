// Settings files that a person edited and left unfinished: a save still
// writes every value so that it loads back.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "key_store.h"
#include "settings_store.h"
#include "test_support.h"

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
  TempFolder folder;
  const std::string path = folder.path() + "/tessellog.reg";
  WriteFileText(path, text);
  auto store = MakeFileKeyStore(path);
  FakeSettingsView saved(Moved());
  SaveSettings(*store, saved);
  FakeSettingsView loaded;
  LoadSettings(*store, loaded);
  return {loaded.state, ReadFileText(path)};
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

}  // namespace
}  // namespace tessellog::testing
