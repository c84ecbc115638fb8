/*
 * Checks how an argument list becomes a CommandLine: the action, the files, the flags and the
 * changes to the settings. A parsed line holds only what its options change, so the tests look at
 * the action first and then lay the changes over a base, the defaults or stored settings, with
 * SettingsOver. Refused lines are checked by the action and a part of the German message that
 * names the culprit. Abbreviations, malformed options and decimal separators are kept as tables of
 * cases, so a new rule mostly means a new row.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <functional>

namespace tessellog::cli {
namespace {

using Action = CommandLine::Action;

// A fixed moment in place of the real clock, so the default start can be compared exactly. The
// order is month, day, hour, minute, second, as the checks of StartMonth 3 and StartDay 5 show.
const StartTime kNow{3, 5, 10, 20, 30};

// The settings a command line gives on the defaults.
ConvertSettings SettingsOf(const CommandLine& c) {
  return c.SettingsOver(DefaultSettings(kNow));
}

TEST(CommandLine, DefaultsAreTheWindowsWithAChosenLogStartingNow) {
  const CommandLine c = ParseCommandLine({"trip.bin"});
  ASSERT_EQ(c.action, Action::kConvert) << c.error;
  EXPECT_EQ(c.logs, std::vector<std::string>{"trip.bin"});
  // The optional names count as false when their option was not given, so one check covers them
  // together with the flags.
  EXPECT_FALSE(c.output || c.output_dir || c.saved || c.no_clobber || c.quiet);
  const ConvertSettings s = SettingsOf(c);
  EXPECT_TRUE(s.IncludeDate && s.IncludeTime && s.IncludeSeconds && s.IncludePos && s.IncludeTemp &&
              s.IncludeShocks && s.IncludeLum && s.IncludeTrans && s.CorrectLum);
  // The window ticks the 16-bit box whenever a log is chosen.
  EXPECT_TRUE(s.Use16BitTemp);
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
}

TEST(CommandLine, EveryOptionReachesItsSetting) {
  // Each setting given here differs from its default, so an option that is read but not stored
  // shows up below. The values come in both spellings, "--reduce 3" and "--max-shocks=100". Some
  // are unusual but valid: "00002" is the decimal number 2, two blanks may stand between date and
  // time, and "ä" is one character although it takes two bytes in UTF-8.
  const CommandLine c = ParseCommandLine({"--columns",
                                          "date,seconds,lum",
                                          "--no-correct-lum",
                                          "--8bit-temp",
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
                                          "31.12  23:59:59",
                                          "--decimal-separator",
                                          "ä",
                                          "-q",
                                          "-n",
                                          "-o",
                                          "out.txt",
                                          "a.bin"});
  ASSERT_EQ(c.action, Action::kConvert) << c.error;
  const ConvertSettings s = SettingsOf(c);
  EXPECT_TRUE(s.IncludeDate && s.IncludeSeconds && s.IncludeLum);
  // A list of columns replaces the default set and does not add to it, so the columns not named
  // must be off.
  EXPECT_FALSE(s.IncludeTime || s.IncludePos || s.IncludeTemp || s.IncludeShocks || s.IncludeTrans);
  EXPECT_FALSE(s.CorrectLum);
  EXPECT_FALSE(s.Use16BitTemp);
  EXPECT_EQ(s.ReduceData, 3);
  EXPECT_EQ(s.MaxShocks, 100);
  // Zero is a value like any other and must not be taken for an option that was not given, which
  // would leave 60.
  EXPECT_EQ(s.TransportDelay, 0);
  EXPECT_EQ(s.TransportThreshold, 65535);
  EXPECT_EQ(s.TransportMax, 7);
  EXPECT_EQ(s.StretchLum, 2);
  EXPECT_EQ(s.StretchTemp, 128);
  EXPECT_EQ(s.StartDay, 31);
  EXPECT_EQ(s.StartMonth, 12);
  EXPECT_EQ(s.StartHour, 23);
  EXPECT_EQ(s.StartMinute, 59);
  EXPECT_EQ(s.StartSecond, 59);
  EXPECT_EQ(s.DecimalSeparator, "ä");
  EXPECT_TRUE(c.quiet);
  EXPECT_TRUE(c.no_clobber);
  EXPECT_EQ(c.output, "out.txt");
}

TEST(CommandLine, OptionsChangeOnlyTheirOwnValuesOfTheBase) {
  // With --saved the base is the stored settings: an option given before or
  // after it changes its values and nothing else; the last of two wins.
  ConvertSettings stored;
  stored.Use16BitTemp = false;
  stored.ReduceData = 7;
  stored.StartDay = 9;
  stored.DecimalSeparator = ";";
  // "--reduce 2" stands before "--saved", so a parser that loaded the stored settings on reaching
  // that option would bring back the 7. The three temperature options in a row end with 16 bit,
  // the opposite of the stored value, so only the last of them can give the expected result.
  const CommandLine c = ParseCommandLine({"--reduce", "2", "--saved", "--16bit-temp", "--8bit-temp",
                                          "--16bit-temp", "--decimal-separator", ".", "a.bin"});
  ASSERT_EQ(c.action, Action::kConvert) << c.error;
  EXPECT_TRUE(c.saved);
  const ConvertSettings s = c.SettingsOver(stored);
  EXPECT_TRUE(s.Use16BitTemp);
  EXPECT_EQ(s.ReduceData, 2);
  EXPECT_EQ(s.DecimalSeparator, ".");
  // No --start was given, so the stored day must come through rather than the day of a default
  // start.
  EXPECT_EQ(s.StartDay, 9);
  EXPECT_EQ(s.StartMonth, stored.StartMonth);
}

TEST(CommandLine, StandardStreamsColumnsNoneAndSeveralLogs) {
  // A log may stand before options without ending them. After "--" nothing is an option any more,
  // so "-b.bin" is a log although it begins with a dash.
  const CommandLine c =
      ParseCommandLine({"a.bin", "--columns=none", "--output-dir", "out", "--", "-b.bin", "-"});
  ASSERT_EQ(c.action, Action::kConvert) << c.error;
  const ConvertSettings s = SettingsOf(c);
  EXPECT_FALSE(s.IncludeDate || s.IncludeTime || s.IncludeSeconds || s.IncludePos ||
               s.IncludeTemp || s.IncludeShocks || s.IncludeLum || s.IncludeTrans);
  EXPECT_EQ(c.logs, (std::vector<std::string>{"a.bin", "-b.bin", "-"}));
  EXPECT_EQ(c.output_dir, "out");

  // A lone "-" is no option. It serves as the log and as the value of -o, where it stands for a
  // standard stream, and it may also be joined to the option as in "-o-".
  const CommandLine piped = ParseCommandLine({"-", "-o", "-"});
  ASSERT_EQ(piped.action, Action::kConvert) << piped.error;
  EXPECT_EQ(piped.logs, std::vector<std::string>{"-"});
  EXPECT_EQ(piped.output, "-");
  EXPECT_EQ(ParseCommandLine({"-o-", "x"}).output, "-");
}

TEST(CommandLine, IsoDatesSummaryAndChartOptions) {
  const CommandLine c = ParseCommandLine({"--iso-dates", "2026", "--summary", "--plot", "trip.SVG",
                                          "--plot-size", "800x400", "--no-table", "a.bin"});
  ASSERT_EQ(c.action, Action::kConvert) << c.error;
  EXPECT_EQ(SettingsOf(c).IsoYear, 2026);
  EXPECT_TRUE(c.summary && c.no_table);
  EXPECT_EQ(c.plot, "trip.SVG");
  // The ending is compared without regard to case, so "trip.SVG" is an SVG name as well.
  EXPECT_TRUE(IsSvgName(*c.plot));
  // An assertion, since the lines after it read the optional, which must not be done while it is
  // empty.
  ASSERT_TRUE(c.plot_size);
  EXPECT_EQ(c.plot_size->width, 800);
  EXPECT_EQ(c.plot_size->height, 400);
  EXPECT_FALSE(IsSvgName("trip.png"));
  EXPECT_EQ(SettingsOf(ParseCommandLine({"a.bin"})).IsoYear, 0);  // the window's form
}

TEST(CommandLine, PngChartsOnlyFromABuildThatDrawsThem) {
  const CommandLine c = ParseCommandLine({"--plot", "trip.Png", "a.bin"});
  // kPngCharts is fixed when the program is built, so a build checks just one of these branches.
  // An SVG chart must be accepted in both kinds of build, hence the check after them.
  if (kPngCharts) {
    EXPECT_EQ(c.action, Action::kConvert) << c.error;
  } else {
    EXPECT_EQ(c.action, Action::kUsageError);
    EXPECT_NE(c.error.find("PNG-Grafiken gibt es in dieser Ausgabe"), std::string::npos) << c.error;
  }
  EXPECT_EQ(ParseCommandLine({"--plot", "trip.svg", "a.bin"}).action, Action::kConvert);
}

TEST(CommandLine, HelpAndVersion) {
  EXPECT_EQ(ParseCommandLine({"--help"}).action, Action::kHelp);
  // Asking for help wins over what follows it: the unknown "--bogus" behind "-h" is not reported.
  EXPECT_EQ(ParseCommandLine({"-h", "--bogus"}).action, Action::kHelp);
  EXPECT_EQ(ParseCommandLine({"--version"}).action, Action::kVersion);
}

// An option listed without a handler would be taken and then ignored.
TEST(CommandLine, EveryOptionHasAHandlerAndAHelpLine) {
  for (const Option& option : Options()) {
    // The checks in this loop do not say which option they look at, so the trace adds its name to
    // a failure.
    SCOPED_TRACE(std::string(option.name));
    EXPECT_NE(option.apply, nullptr);
    EXPECT_FALSE(option.help.empty());
  }
}

TEST(CommandLine, HelpNamesEveryOption) {
  const std::string help = HelpText();
  // The list is written out by hand. One taken from Options() would shrink together with that
  // table, and an option dropped from it by mistake would not be noticed here.
  for (const char* option : {"--output DATEI",
                             "--output-dir ORDNER",
                             "--no-clobber",
                             "--saved",
                             "--columns LISTE",
                             "--16bit-temp",
                             "--8bit-temp",
                             "--correct-lum",
                             "--no-correct-lum",
                             "--reduce N",
                             "--max-shocks N",
                             "--transport-delay N",
                             "--transport-threshold N",
                             "--transport-max N",
                             "--stretch-lum N",
                             "--stretch-temp N",
                             "--start \"TT.MM HH:MM:SS\"",
                             "--decimal-separator Z",
                             "--iso-dates JAHR",
                             "--summary",
                             "--plot DATEI",
                             "--plot-size BxH",
                             "--no-table",
                             "--quiet",
                             "--help",
                             "--version"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(help.rfind("Aufruf: tessellog-convert [OPTIONEN] LOGDATEI...", 0), 0u);
}

// As getopt_long takes them: bundled short options, a value after a
// short option in the same argument, and long options abbreviated as far as
// they stay unambiguous; a whole name wins over longer ones it begins.
TEST(CommandLine, BundledShortOptionsAndUnambiguousAbbreviations) {
  struct Case {
    std::vector<std::string> args;
    std::function<bool(const CommandLine&)> holds;
  };
  // Short options are read letter by letter. In "-nqo" the o is the last letter, so its value is
  // the next argument, while in "-qox.txt" the rest of the same argument is the value. Long
  // options are matched by their beginning: "--8" fits only "--8bit-temp", and "--output-d" only
  // "--output-dir". "--output" is also the beginning of "--output-dir", but as a whole name it is
  // taken for itself.
  const Case cases[] = {
      {{"-qn", "a.bin"}, [](const CommandLine& c) { return c.quiet && c.no_clobber; }},
      {{"-nqo", "x.txt", "a.bin"},
       [](const CommandLine& c) { return c.quiet && c.no_clobber && c.output == "x.txt"; }},
      {{"-qox.txt", "a.bin"}, [](const CommandLine& c) { return c.quiet && c.output == "x.txt"; }},
      {{"--qu", "--no-cl", "a.bin"}, [](const CommandLine& c) { return c.quiet && c.no_clobber; }},
      {{"--output", "x.txt", "a.bin"}, [](const CommandLine& c) { return c.output == "x.txt"; }},
      {{"--output-d=d", "a.bin"}, [](const CommandLine& c) { return c.output_dir == "d"; }},
      {{"--red=3", "--transport-d", "7", "a.bin"},
       [](const CommandLine& c) {
         const ConvertSettings s = SettingsOf(c);
         return s.ReduceData == 3 && s.TransportDelay == 7;
       }},
      {{"--8", "a.bin"}, [](const CommandLine& c) { return !SettingsOf(c).Use16BitTemp; }},
      {{"-qh"}, [](const CommandLine& c) { return c.action == Action::kHelp; }},
      {{"--vers"}, [](const CommandLine& c) { return c.action == Action::kVersion; }},
  };
  for (const Case& c : cases) {
    // The brackets show where one argument ends and the next begins, which blanks between them
    // would not.
    std::string joined;
    for (const std::string& a : c.args) joined += "[" + a + "]";
    const CommandLine result = ParseCommandLine(c.args);
    // Checked before the row's own condition, so that a refused line is reported with the parser's
    // message and not just as a condition that failed.
    EXPECT_NE(result.action, Action::kUsageError) << joined << ": " << result.error;
    EXPECT_TRUE(c.holds(result)) << joined;
  }
}

// A line that must be refused. The text is searched for within the message, so a row fixes only
// the wording it gives and leaves the rest free.
struct BadCase {
  std::vector<std::string> args;
  const char* message_part;  // the message must name the culprit
};

// Among the rows on names, "--no=x" shows that the value is cut off before the name is looked up,
// as the message speaks of "--no". In "-q-" the second dash is read as a letter after q and
// reported as "--". "--quie=1" is first completed to the one option it fits and then refused for
// its value. In "-no" the n is taken, and the o finds neither a rest of the argument nor a next
// one.
TEST(CommandLine, MalformedOrOutOfRangeOptionsAreUsageErrorsNamingThem) {
  // Number rows stand just outside the limits: 0 and 10000 where 1 to 9999 is allowed, 65536 where
  // 65535 is the most. The last would become 0 if it were cut to 16 bits, so it has to be refused
  // before it is stored. Signs, blanks, fractions and hex forms are refused too, as in "+5", " 5",
  // "1.5" and "0x10". A year of 26 is an error and is not completed to 2026.
  const BadCase cases[] = {
      {{}, "keine LOGDATEI"},
      {{"--reduce", "3"}, "keine LOGDATEI"},
      {{"--bogus", "a.bin"}, "unbekannte Option „--bogus“"},
      {{"-x", "a.bin"}, "„-x“"},
      {{"-qx", "a.bin"}, "unbekannte Option „-x“"},
      {{"-q-", "a.bin"}, "unbekannte Option „--“"},
      {{"--tr", "a.bin"},
       "mehrdeutige Option „--tr“ (möglich: --transport-delay, --transport-threshold, "
       "--transport-max)"},
      {{"--no=x", "a.bin"}, "mehrdeutige Option „--no“"},
      {{"--quie=1", "a.bin"}, "Option „--quie“ nimmt keinen Wert"},
      {{"-no"}, "Option „-o“ braucht einen Wert"},
      {{"--no-c", "a.bin"},
       "mehrdeutige Option „--no-c“ (möglich: --no-clobber, --no-correct-lum)"},
      {{"a.bin", "--reduce"}, "Option „--reduce“ braucht einen Wert"},
      {{"--reduce", "0", "a.bin"}, "„0“ für --reduce: erwartet eine ganze Zahl von 1 bis 9999"},
      {{"--reduce", "10000", "a.bin"}, "„10000“ für --reduce"},
      {{"--reduce", "-1", "a.bin"}, "„-1“ für --reduce"},
      {{"--max-shocks", "", "a.bin"},
       "„“ für --max-shocks: erwartet eine ganze Zahl von 0 bis 65535"},
      {{"--stretch-temp", "1.5", "a.bin"}, "--stretch-temp"},
      {{"--transport-delay", " 5", "a.bin"}, "--transport-delay"},
      {{"--transport-max", "+5", "a.bin"}, "--transport-max"},
      {{"--stretch-lum=0x10", "a.bin"}, "--stretch-lum"},
      {{"--transport-threshold", "65536", "a.bin"}, "--transport-threshold"},
      {{"--columns", "date,colour", "a.bin"}, "„date,colour“ für --columns"},
      {{"--columns", "", "a.bin"}, "--columns"},
      {{"--columns", "date,", "a.bin"}, "--columns"},
      {{"--columns", "none,date", "a.bin"}, "--columns"},
      {{"--start", "5.3 10:20", "a.bin"}, "„5.3 10:20“ für --start: erwartet „TT.MM HH:MM:SS“"},
      {{"--start", "5.3.10:20:30", "a.bin"}, "--start"},
      {{"--start", "5.3 10:20:30 ", "a.bin"}, "--start"},
      {{"--start", "31.13 25:61:61", "a.bin"}, "„31.13 25:61:61“ für --start: Monat 13 liegt"},
      {{"--start", "0.1 0:0:0", "a.bin"}, "Tag 0 liegt nicht zwischen 1 und 31"},
      {{"--start", "32.1 0:0:0", "a.bin"}, "Tag 32"},
      {{"--start", "1.0 0:0:0", "a.bin"}, "Monat 0"},
      {{"--start", "31.04 0:0:0", "a.bin"}, "den Tag 31 hat der Monat 4 nicht, er hat 30 Tage"},
      {{"--start", "29.2 0:0:0", "a.bin"}, "den Tag 29 hat der Monat 2 nicht"},
      {{"--start", "1.1 24:00:00", "a.bin"}, "Stunde 24 liegt nicht zwischen 0 und 23"},
      {{"--start", "1.1 0:60:00", "a.bin"}, "Minute 60"},
      {{"--start", "1.1 0:0:60", "a.bin"}, "Sekunde 60"},
      {{"--start", "1.1 0:0:65536", "a.bin"}, "--start"},
      {{"--decimal-separator", "", "a.bin"}, "erwartet genau ein Zeichen"},
      {{"--decimal-separator", "ab", "a.bin"}, "erwartet genau ein Zeichen"},
      {{"--decimal-separator", "\xC3", "a.bin"}, "--decimal-separator"},
      {{"--decimal-separator", "\xC0\xAC", "a.bin"}, "genau ein Zeichen"},  // overlong ","
      {{"--decimal-separator", "\t", "a.bin"},
       "„\\x09“ für --decimal-separator: ein Steuerzeichen"},
      {{"--decimal-separator", "\n", "a.bin"}, "Steuerzeichen"},
      {{"--decimal-separator", "\r", "a.bin"}, "Steuerzeichen"},
      {{"--decimal-separator", "\x7F", "a.bin"}, "Steuerzeichen"},
      {{"--decimal-separator", "\xC2\x85", "a.bin"}, "Steuerzeichen"},      // next line, U+0085
      {{"--decimal-separator", "\xE2\x80\xA8", "a.bin"}, "Steuerzeichen"},  // line separator
      {{"--decimal-separator", "5", "a.bin"}, "Ziffer"},
      {{"--quiet=yes", "a.bin"}, "Option „--quiet“ nimmt keinen Wert"},
      {{"--saved=1", "a.bin"}, "„--saved“ nimmt keinen Wert"},
      {{"-o", "x.txt", "a.bin", "b.bin"}, "--output verlangt genau eine LOGDATEI"},
      {{"-o", "x.txt", "--output-dir", "d", "a.bin"}, "--output und --output-dir"},
      {{"-o", "", "a.bin"}, "erwartet einen Dateinamen"},
      {{"--output-dir=", "a.bin"}, "erwartet einen Ordner"},
      {{"-o"}, "Option „-o“ braucht einen Wert"},
      {{"--iso-dates", "1899", "a.bin"},
       "„1899“ für --iso-dates: erwartet eine ganze Zahl von 1900"},
      {{"--iso-dates", "10000", "a.bin"}, "--iso-dates"},
      {{"--iso-dates", "26", "a.bin"}, "--iso-dates"},
      {{"--plot", "trip.jpg", "a.bin"},
       "„trip.jpg“ für --plot: erwartet einen Dateinamen auf .png"},
      {{"--plot", ".svg", "a.bin"}, "--plot"},
      {{"--plot", "trip.svg", "a.bin", "b.bin"}, "--plot verlangt genau eine LOGDATEI"},
      {{"--plot", "t.svg", "--plot-size", "399x300", "a.bin"}, "„399x300“ für --plot-size"},
      {{"--plot", "t.svg", "--plot-size", "800x8001", "a.bin"}, "--plot-size"},
      {{"--plot", "t.svg", "--plot-size", "800", "a.bin"}, "BREITExHÖHE"},
      {{"--plot-size", "800x600", "a.bin"}, "--plot-size gilt nur mit --plot"},
      {{"--no-table", "a.bin"}, "--no-table verlangt --summary oder --plot"},
      {{"--no-table", "--summary", "-o", "x.txt", "a.bin"}, "--no-table schließt"},
      {{"--no-table", "--summary", "-n", "a.bin"}, "--no-table schließt"},
  };
  // The rows on --start tell in which order the parts are judged: "31.13 25:61:61" has several
  // wrong values, and the message names the month. A day is checked against the length of its
  // month, so 31.04 is refused with the 30 days of April. The text carries no year, and 29.2 is
  // refused in any case. The last rows combine options that are valid alone but not together, or
  // that need another one beside them.
  for (const BadCase& c : cases) {
    const CommandLine result = ParseCommandLine(c.args);
    std::string joined;
    // An empty argument, which several rows contain, shows as "[]" in the report.
    for (const std::string& a : c.args) joined += "[" + a + "]";
    // These checks do not end the test when they fail, so one run reports all the rows that are
    // wrong.
    EXPECT_EQ(result.action, Action::kUsageError) << joined;
    EXPECT_NE(result.error.find(c.message_part), std::string::npos)
        << joined << ": " << result.error;
  }
}

// One visible character that is no digit, by its Unicode general category;
// the code point is named where the quotes would show nothing.
TEST(CommandLine, SeparatorIsOneVisibleCharacterThatIsNoDigit) {
  struct Case {
    const char* separator;
    const char* problem;  // nullptr: accepted
  };
  // The separators are given as UTF-8 bytes and the messages name the decoded character:
  // "\xE2\x80\x8B" holds the bits of 0x2, 0x00 and 0x0B, together U+200B. What counts is the kind
  // of character and not a list of some: digits of other scripts are refused like "7", with which
  // 20.5 would be written 2075. Wide blanks are refused like the plain one, and marks that attach
  // to the character before them in all three categories, Mn, Mc and Me.
  const Case cases[] = {
      {",", nullptr},
      {".", nullptr},
      {";", nullptr},
      {"#", nullptr},
      {"\xC2\xB7", nullptr},          // middle dot U+00B7
      {"\xE2\x80\x99", nullptr},      // right single quotation mark U+2019
      {"\xC3\xA4", nullptr},          // a letter, U+00E4
      {"\xE2\x82\xAC", nullptr},      // euro sign
      {"\xF0\x9F\x98\x80", nullptr},  // an emoji, So above the first plane
      {"\xE2\x80\x8B", "ein Formatzeichen ist in der Tabelle nicht zu sehen (U+200B)"},
      {"\xEF\xBB\xBF", "Formatzeichen ist in der Tabelle nicht zu sehen (U+FEFF)"},
      {"\xE2\x80\x8F", "Formatzeichen ist in der Tabelle nicht zu sehen (U+200F)"},
      {"\xC2\xAD", "Formatzeichen ist in der Tabelle nicht zu sehen (U+00AD)"},  // soft hyphen
      {"\xCC\x81", "ein Kombinationszeichen verschmölze mit der Ziffer davor (U+0301)"},
      {"\xE0\xA4\x83", "Kombinationszeichen verschmölze mit der Ziffer davor (U+0903)"},  // Mc
      {"\xE2\x83\x9D", "Kombinationszeichen verschmölze mit der Ziffer davor (U+20DD)"},  // Me
      {"\xD9\xA5", "eine Ziffer machte aus jeder Temperatur eine andere Zahl (U+0665)"},
      {"\xEF\xBC\x95", "eine Ziffer machte aus jeder Temperatur eine andere Zahl (U+FF15)"},
      {"7", "eine Ziffer machte aus jeder Temperatur eine andere Zahl"},
      {" ", "ein Leerzeichen ist in der Tabelle nicht zu sehen und teilt die Zahl"},
      {"\xC2\xA0", "Leerzeichen ist in der Tabelle nicht zu sehen und teilt die Zahl (U+00A0)"},
      {"\xE3\x80\x80", "Leerzeichen ist in der Tabelle nicht zu sehen und teilt die Zahl (U+3000)"},
      {"\xE2\x80\xA9", "ein Steuerzeichen zerreißt die Zeilen und Spalten der Tabelle (U+2029)"},
      {"\x1F", "ein Steuerzeichen zerreißt die Zeilen und Spalten der Tabelle"},
      {"\xEE\x80\x80", "ein Zeichen für private Zwecke zeigt jedes Programm anders (U+E000)"},
      {"\xF4\x8F\xBF\xBD", "für private Zwecke zeigt jedes Programm anders (U+10FFFD)"},
      {"\xCD\xB8", "dieses Zeichen ist in Unicode nicht vergeben (U+0378)"},
      {"\xEF\xBF\xBF", "dieses Zeichen ist in Unicode nicht vergeben (U+FFFF)"},
      {"\xF3\xA0\x80\x80", "dieses Zeichen ist in Unicode nicht vergeben (U+E0000)"},
  };
  for (const Case& c : cases) {
    // Each separator is tried twice, directly and through the command line, so a parser that did
    // not use this check would be noticed.
    const auto problem = SeparatorProblem(c.separator);
    if (c.problem == nullptr) {
      // What follows "<<" is evaluated only when the check fails, and then there is a problem to
      // read. With an empty optional it is not touched.
      EXPECT_FALSE(problem) << c.separator << ": " << *problem;
      const CommandLine line = ParseCommandLine({"--decimal-separator", c.separator, "a.bin"});
      EXPECT_EQ(line.action, Action::kConvert) << c.separator << ": " << line.error;
      // The separator must arrive with all its bytes, which for the emoji are four.
      EXPECT_EQ(SettingsOf(line).DecimalSeparator, c.separator);
      continue;
    }
    // Stops the test when there is no problem, because the next line reads the optional.
    ASSERT_TRUE(problem) << c.problem;
    EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
    const CommandLine line = ParseCommandLine({"--decimal-separator", c.separator, "a.bin"});
    EXPECT_EQ(line.action, Action::kUsageError) << c.problem;
    // The command line puts the value and the option's name before the reason, so the reader
    // learns both where the character was given and what is wrong with it.
    EXPECT_NE(line.error.find(" für --decimal-separator: "), std::string::npos) << line.error;
    EXPECT_NE(line.error.find(c.problem), std::string::npos) << line.error;
  }
}

TEST(CommandLine, StartAcceptsTheWholeRangeWithLeadingZeros) {
  // These starts lie on the edges of what is allowed: first and last moments of the year, and the
  // last days of February and April, whose next days, 29.2 and 31.04, are refused in the table of
  // bad cases. Leading zeros and a second blank before the time make no difference.
  for (const char* start : {"01.01 00:00:00", "1.1 0:0:0", "28.02 23:59:59", "30.4 12:00:00",
                            "31.12 23:59:59", "05.03  06:00:00"}) {
    const CommandLine c = ParseCommandLine({"--start", start, "a.bin"});
    EXPECT_EQ(c.action, Action::kConvert) << start << ": " << c.error;
  }
}

}  // namespace
}  // namespace tessellog::cli
