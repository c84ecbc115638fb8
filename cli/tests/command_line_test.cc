#include <gtest/gtest.h>

#include "command_line.h"

namespace tessellog::cli {
namespace {

using Action = CommandLine::Action;

const StartTime kNow{3, 5, 10, 20, 30};

CommandLine Parse(const std::vector<std::string>& args) {
  return ParseCommandLine(args, kNow);
}

TEST(CommandLine, DefaultsAreTheWindowsInitialStateStartingNow) {
  const CommandLine c = Parse({"trip.bin"});
  ASSERT_EQ(c.action, Action::kConvert) << c.error;
  const ConvertSettings defaults;
  const ConvertSettings& s = c.settings;
  EXPECT_EQ(c.logs, std::vector<std::string>{"trip.bin"});
  EXPECT_FALSE(c.output.has_value());
  EXPECT_FALSE(c.quiet);
  EXPECT_TRUE(s.IncludeDate && s.IncludeTime && s.IncludeSeconds && s.IncludePos && s.IncludeTemp &&
              s.IncludeShocks && s.IncludeLum && s.IncludeTrans && s.CorrectLum);
  EXPECT_FALSE(s.Use16BitTemp);
  EXPECT_EQ(s.ReduceData, 1);
  EXPECT_EQ(s.MaxShocks, 1023);
  EXPECT_EQ(s.TransportDelay, 60);
  EXPECT_EQ(s.TransportThreshold, 1);
  EXPECT_EQ(s.TransportMax, 255);
  EXPECT_EQ(s.StretchLum, 1);
  EXPECT_EQ(s.StretchTemp, 1);
  EXPECT_EQ(s.DecimalSeparator, ",");
  EXPECT_EQ(s.StartMonth, 3);
  EXPECT_EQ(s.StartDay, 5);
  EXPECT_EQ(s.StartHour, 10);
  EXPECT_EQ(s.StartMinute, 20);
  EXPECT_EQ(s.StartSecond, 30);
  EXPECT_EQ(OutputNameFor(c, "logs.old/trip.bin"), "logs.old/trip.txt");
}

TEST(CommandLine, EveryOptionReachesItsSetting) {
  const CommandLine c = Parse({"--columns",
                               "date,seconds,lum",
                               "--no-correct-lum",
                               "--16bit-temp",
                               "--reduce",
                               "3",
                               "--max-shocks=100",
                               "--transport-delay",
                               "0",
                               "--transport-threshold",
                               "65535",
                               "--transport-max",
                               "7",
                               "--stretch-lum",
                               "00002",
                               "--stretch-temp",
                               "128",
                               "--start",
                               "31.12  23:59:55",
                               "--decimal-separator",
                               "ä",
                               "-q",
                               "-o",
                               "out.txt",
                               "a.bin"});
  ASSERT_EQ(c.action, Action::kConvert) << c.error;
  const ConvertSettings& s = c.settings;
  EXPECT_TRUE(s.IncludeDate && s.IncludeSeconds && s.IncludeLum);
  EXPECT_FALSE(s.IncludeTime || s.IncludePos || s.IncludeTemp || s.IncludeShocks || s.IncludeTrans);
  EXPECT_FALSE(s.CorrectLum);
  EXPECT_TRUE(s.Use16BitTemp);
  EXPECT_EQ(s.ReduceData, 3);
  EXPECT_EQ(s.MaxShocks, 100);
  EXPECT_EQ(s.TransportDelay, 0);
  EXPECT_EQ(s.TransportThreshold, 65535);
  EXPECT_EQ(s.TransportMax, 7);
  EXPECT_EQ(s.StretchLum, 2);
  EXPECT_EQ(s.StretchTemp, 128);
  EXPECT_EQ(s.StartDay, 31);
  EXPECT_EQ(s.StartMonth, 12);
  EXPECT_EQ(s.StartHour, 23);
  EXPECT_EQ(s.StartMinute, 59);
  EXPECT_EQ(s.StartSecond, 55);
  EXPECT_EQ(s.DecimalSeparator, "ä");
  EXPECT_TRUE(c.quiet);
  EXPECT_EQ(OutputNameFor(c, "a.bin"), "out.txt");
}

TEST(CommandLine, StartValuesAreTakenAsGiven) {
  const CommandLine c = Parse({"--start=0.13 65535:0:99", "x.bin"});
  ASSERT_EQ(c.action, Action::kConvert) << c.error;
  EXPECT_EQ(c.settings.StartDay, 0);
  EXPECT_EQ(c.settings.StartMonth, 13);
  EXPECT_EQ(c.settings.StartHour, 65535);
  EXPECT_EQ(c.settings.StartMinute, 0);
  EXPECT_EQ(c.settings.StartSecond, 99);
}

TEST(CommandLine, ColumnsNoneAndSeveralLogs) {
  const CommandLine c = Parse({"a.bin", "--columns=none", "--", "-b.bin", "c"});
  ASSERT_EQ(c.action, Action::kConvert) << c.error;
  const ConvertSettings& s = c.settings;
  EXPECT_FALSE(s.IncludeDate || s.IncludeTime || s.IncludeSeconds || s.IncludePos ||
               s.IncludeTemp || s.IncludeShocks || s.IncludeLum || s.IncludeTrans);
  EXPECT_EQ(c.logs, (std::vector<std::string>{"a.bin", "-b.bin", "c"}));
  EXPECT_EQ(OutputNameFor(c, "c"), "c.txt");
}

TEST(CommandLine, HelpAndVersion) {
  EXPECT_EQ(Parse({"--help"}).action, Action::kHelp);
  EXPECT_EQ(Parse({"-h", "--bogus"}).action, Action::kHelp);
  EXPECT_EQ(Parse({"--version"}).action, Action::kVersion);
  EXPECT_NE(HelpText().find("--transport-threshold N"), std::string::npos);
}

struct BadCase {
  std::vector<std::string> args;
  const char* message_part;  // the message must name the culprit
};

TEST(CommandLine, MalformedOptionsAreUsageErrorsNamingThem) {
  const BadCase cases[] = {
      {{}, "no LOGFILE"},
      {{"--reduce", "3"}, "no LOGFILE"},
      {{"--bogus", "a.bin"}, "'--bogus'"},
      {{"-x", "a.bin"}, "'-x'"},
      {{"a.bin", "--reduce"}, "'--reduce' needs a value"},
      {{"--reduce", "65536", "a.bin"}, "'65536' for --reduce"},
      {{"--reduce", "-1", "a.bin"}, "'-1' for --reduce"},
      {{"--max-shocks", "", "a.bin"}, "'' for --max-shocks"},
      {{"--stretch-temp", "1.5", "a.bin"}, "--stretch-temp"},
      {{"--transport-delay", " 5", "a.bin"}, "--transport-delay"},
      {{"--transport-max", "+5", "a.bin"}, "--transport-max"},
      {{"--stretch-lum=0x10", "a.bin"}, "--stretch-lum"},
      {{"--transport-threshold", "99999", "a.bin"}, "--transport-threshold"},
      {{"--columns", "date,colour", "a.bin"}, "'date,colour' for --columns"},
      {{"--columns", "", "a.bin"}, "--columns"},
      {{"--columns", "date,", "a.bin"}, "--columns"},
      {{"--columns", "none,date", "a.bin"}, "--columns"},
      {{"--start", "5.3 10:20", "a.bin"}, "--start"},
      {{"--start", "5.3.10:20:30", "a.bin"}, "--start"},
      {{"--start", "5.3 10:20:65536", "a.bin"}, "--start"},
      {{"--start", "5.3 10:20:30 ", "a.bin"}, "--start"},
      {{"--decimal-separator", "", "a.bin"}, "--decimal-separator"},
      {{"--decimal-separator", "ab", "a.bin"}, "--decimal-separator"},
      {{"--decimal-separator", "\xC3", "a.bin"}, "--decimal-separator"},
      {{"--quiet=yes", "a.bin"}, "'--quiet' takes no value"},
      {{"-o", "x.txt", "a.bin", "b.bin"}, "exactly one LOGFILE"},
      {{"-o"}, "'-o' needs a value"},
  };
  for (const BadCase& c : cases) {
    const CommandLine result = Parse(c.args);
    std::string joined;
    for (const std::string& a : c.args) joined += "[" + a + "]";
    EXPECT_EQ(result.action, Action::kUsageError) << joined;
    EXPECT_NE(result.error.find(c.message_part), std::string::npos)
        << joined << ": " << result.error;
  }
}

}  // namespace
}  // namespace tessellog::cli
