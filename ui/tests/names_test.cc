// File names as the window holds them: bytes that need not be UTF-8,
// and the program's command line.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "ui/byte_text.h"
#include "ui/controls.h"
#include "ui/program_arguments.h"
#include "ui/tests/form_test.h"

namespace tessellog::uitest {
namespace {

TEST(ByteTextTest, EveryByteSequenceComesBackUnchanged) {
  struct Case {
    const char* label;
    std::string bytes;
    const char16_t* shown;  // nullptr: not checked
  };
  const Case cases[] = {
      {"ASCII", "trip.bin", u"trip.bin"},
      {"UTF-8 umlaut", "m\xC3\xBCll.bin", u"m\u00FCll.bin"},
      {"four-byte sequence", "\xF0\x9F\x9A\x9A.bin", u"\U0001F69A.bin"},
      {"Latin-1 umlaut", "m\xFCll.bin", u"m\xDCFCll.bin"},
      {"sequence cut short", "a\xC3", u"a\xDCC3"},
      {"overlong slash", "\xC0\xAF", u"\xDCC0\xDCAF"},
      {"encoded surrogate", "\xED\xB2\x80", nullptr},
      {"above U+10FFFF", "\xF4\x90\x80\x80", nullptr},
      {"every high byte",
       [] {
         std::string all;
         for (int b = 0x80; b <= 0xFF; ++b) all.push_back(static_cast<char>(b));
         return all;
       }(),
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const QString text = TextFromBytes(c.bytes);
    if (c.shown != nullptr) {
      EXPECT_EQ(text, QString::fromUtf16(c.shown));
    }
    EXPECT_EQ(BytesFromText(text), c.bytes);
  }
}

TEST(ByteTextTest, TypedTextBecomesUtf8) {
  EXPECT_EQ(BytesFromText(QStringLiteral("Grüße")),
            "Gr\xC3\xBC\xC3\x9F"
            "e");
  EXPECT_EQ(BytesFromText(QString(QChar(0xD800))), "\xEF\xBF\xBD") << "a stray surrogate";
}

TEST(ProgramArgumentsTest, HelpAndVersionAreFoundBeforeTheOptionsEnd) {
  struct Case {
    std::vector<std::string> arguments;
    InformationRequest request;
  };
  const Case cases[] = {
      {{}, InformationRequest::kNone},
      {{"trip.bin"}, InformationRequest::kNone},
      {{"--help"}, InformationRequest::kHelp},
      {{"-h"}, InformationRequest::kHelp},
      {{"--version"}, InformationRequest::kVersion},
      {{"-platform", "offscreen", "--version"}, InformationRequest::kVersion},
      {{"--", "--help"}, InformationRequest::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    EXPECT_EQ(FindInformationRequest(c.arguments), c.request);
  }
}

TEST(ProgramArgumentsTest, FirstArgumentIsTheLogAndUnknownOptionsAreRefused) {
  struct Case {
    std::vector<std::string> arguments;
    std::optional<std::string> log;
    bool error;
  };
  const Case cases[] = {
      {{}, std::nullopt, false},
      {{"trip.bin", "second.bin"}, "trip.bin", false},
      {{"--", "-trip.bin"}, "-trip.bin", false},
      {{"--"}, std::nullopt, false},
      {{"-"}, "-", false},
      {{"-x"}, std::nullopt, true},
      {{"--verbose", "trip.bin"}, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const LogArgument found = FindLogArgument(c.arguments);
    EXPECT_EQ(found.log, c.log);
    EXPECT_EQ(!found.error.empty(), c.error);
  }
  EXPECT_EQ(FindLogArgument({"-x"}).error, "unbekannte Option „-x“");
}

// What is left for the program once Qt has taken its own options, as far
// as the program can tell before Qt has started (without a display).
TEST(ProgramArgumentsTest, ToolkitOptionsAreLeftOutBeforeTheToolkitStarts) {
  using Args = std::vector<std::string>;
  struct Case {
    Args arguments;
    Args rest;
  };
  const Case cases[] = {
      {{"-platform", "xcb", "trip.bin"}, {"trip.bin"}},
      {{"--style=fusion", "-reverse", "--foo"}, {"--foo"}},
      {{"-display", ":1", "-geometry", "10x10", "-x"}, {"-x"}},
      {{"--", "-style", "x"}, {"--", "-style", "x"}},
      {{"-reverse=1", "trip.bin"}, {"-reverse=1", "trip.bin"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    EXPECT_EQ(WithoutToolkitOptions(c.arguments), c.rest);
  }
}

// Linux file names: any bytes but "/" and the zero byte.
#ifndef _WIN32

// A log whose name is not valid UTF-8, as an old USB stick's Latin-1 names
// are: the window takes it from the command line, converts it, and stores
// it byte for byte.
TEST_F(FormTest, LogNamedInLatin1IsConvertedAndStoredByteForByte) {
  const std::string folder = dir.path();
  const std::string log = folder + "/m\xFCll.bin";
  const std::string table = folder + "/m\xFCll.txt";
  const std::string records = Records({{197, 16, 40, 0, 90}, {255, 255, 255, 255, 255}});
  const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, records.data(), records.size()), static_cast<ssize_t>(records.size()));
  ::close(fd);

  TForm1& window = Make({TextFromBytes(log)});
  ASSERT_TRUE(window.RunButton->isEnabled());
  EXPECT_EQ(window.Text(TextField::Outfile), table);
  window.RunButton->click();
  EXPECT_TRUE(boxes.calls.empty());
  struct stat status;
  EXPECT_EQ(::stat(table.c_str(), &status), 0) << "the table goes beside the log";
  made.reset();
  EXPECT_EQ(StoredText(*store, "InFile"), log);
  EXPECT_EQ(StoredText(*store, "Outfile"), table);

  // And back from the settings at the next start.
  TForm1& again = Make();
  EXPECT_EQ(again.Text(TextField::InFile), log);
  EXPECT_TRUE(again.RunButton->isEnabled());
}

#endif

}  // namespace
}  // namespace tessellog::uitest
