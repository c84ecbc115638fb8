#include "batch.h"
#include "file_contents.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tessellog::cli {
namespace {

using testing::ScratchFolder;
using testing::WriteFile;

struct Case {
  const char* what;
  std::vector<std::string> args;  // "@" stands for the scratch folder, "%" for
                                  // the separator that joins a folder and a name
  std::vector<std::string> tables;
  const char* error;  // a part of the message; empty when the plan stands
};

TEST(Batch, TablesAndTheCommandLinesThatWouldOverwriteAFile) {
  ScratchFolder dir;
  const std::string d = dir.Path("");
  WriteFile(dir.Path("trip.bin"), {1, 2, 3, 4});
  WriteFile(dir.Path("trip.txt"), {1, 2, 3, 4});
  WriteFile(dir.Path("plain"), "");
  std::filesystem::create_directory(dir.Path("out"));
  std::filesystem::create_directory(dir.Path("sub"));
  std::filesystem::create_hard_link(dir.Path("trip.bin"), dir.Path("hard.txt"));
  std::vector<Case> cases = {
      {"each log its own table",
       {"@a.bin", "@sub/a.bin", "@c"},
       {"@a.txt", "@sub/a.txt", "@c.txt"},
       ""},
      {"-o", {"-o", "@x.csv", "@a.bin"}, {"@x.csv"}, ""},
      {"--output-dir",
       {"--output-dir", "@out", "@a.bin", "@sub/c"},
       {"@out%a.txt", "@out%c.txt"},
       ""},
      {"pipes", {"-", "-o", "-"}, {"-"}, ""},
      {"the same log twice", {"@trip.bin", "@trip.bin"}, {}, "schrieben beide die Tabelle"},
      {"two names, one table",
       {"@a.bin", "@a"},
       {},
       "„@a.bin“ und „@a“ schrieben beide die Tabelle „@a.txt“"},
      {"two spellings of one table", {"@a.bin", "@sub/../a"}, {}, "schrieben beide"},
      {"one folder for logs of the same name",
       {"--output-dir", "@out", "@a.bin", "@sub/a.bin"},
       {},
       "schrieben beide die Tabelle „@out%a.txt“"},
      {"a table that is another log",
       {"@trip", "@trip.txt"},
       {},
       "die Tabelle „@trip.txt“ von „@trip“ wäre die Logdatei „@trip.txt“ dieses Aufrufs"},
      {"the other way round", {"@trip.txt", "@trip"}, {}, "wäre die Logdatei „@trip.txt“"},
      {"-o naming the log",
       {"-o", "@trip.bin", "@trip.bin"},
       {},
       "die Tabelle von „@trip.bin“ wäre die Logdatei selbst"},
      {"a table that is a hard link of another log",
       {"@trip.bin", "@hard"},
       {},
       "die Tabelle „@hard.txt“ von „@hard“ wäre die Logdatei „@trip.bin“"},
      {"standard input needs -o", {"-"}, {}, "die Standardeingabe (LOGDATEI „-“) braucht -o"},
      {"missing folder",
       {"--output-dir", "@none", "@a.bin"},
       {},
       "--output-dir: „@none“ gibt es nicht"},
      {"a file as folder", {"--output-dir", "@plain", "@a.bin"}, {}, "„@plain“ ist kein Ordner"},
      {"a chart beside its table", {"--plot", "@trip.svg", "@trip.bin"}, {"@trip.txt"}, ""},
      {"no table, standard input without -o", {"--no-table", "--summary", "-"}, {""}, ""},
      {"a chart over its log",
       {"--plot", "@trip.svg", "@trip.svg"},
       {},
       "die Grafik von „@trip.svg“ wäre die Logdatei selbst"},
      {"a chart in the table's place",
       {"--plot", "@sub/../trip.txt.svg", "-o", "@trip.txt.svg", "@trip.bin"},
       {},
       "Tabelle und Grafik von „@trip.bin“ wären dieselbe Datei"},
  };
#ifdef _WIN32
  // Names that differ in case only name one file.
  cases.push_back({"a table that is another log, in other case",
                   {"@trip", "@TRIP.TXT"},
                   {},
                   "wäre die Logdatei „@TRIP.TXT“ dieses Aufrufs"});
  cases.push_back({"two tables in other case", {"@a.bin", "@A.dat"}, {}, "schrieben beide"});
#else
  std::filesystem::create_symlink(dir.Path("trip.bin"), dir.Path("link.txt"));
  cases.push_back(
      {"-o naming a link to the log", {"-o", "@link.txt", "@trip.bin"}, {}, "die Logdatei selbst"});
  std::filesystem::create_symlink(dir.Path("trip.bin"), dir.Path("link.svg"));
  cases.push_back({"a chart over a link to its log",
                   {"--plot", "@link.svg", "--no-table", "@trip.bin"},
                   {},
                   "die Grafik von „@trip.bin“ wäre die Logdatei selbst"});
#endif
  const auto expand = [&](std::string text) {
    for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, d);
    for (std::size_t at; (at = text.find('%')) != std::string::npos;) {
      text.replace(at, 1, 1, static_cast<char>(std::filesystem::path::preferred_separator));
    }
    return text;
  };
  for (const Case& c : cases) {
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(expand(a));
    const CommandLine command_line = ParseCommandLine(args);
    ASSERT_EQ(command_line.action, CommandLine::Action::kConvert) << c.what;
    const Plan plan = PlanJobs(command_line);
    if (*c.error == '\0') {
      EXPECT_EQ(plan.error, "") << c.what;
      std::vector<std::string> tables;
      for (const Job& job : plan.jobs) tables.push_back(job.table);
      std::vector<std::string> expected;
      for (const std::string& t : c.tables) expected.push_back(expand(t));
      EXPECT_EQ(tables, expected) << c.what;
    } else {
      EXPECT_NE(plan.error.find(expand(c.error)), std::string::npos)
          << c.what << ": " << plan.error;
    }
  }
  // Nothing was touched.
  EXPECT_FALSE(std::filesystem::exists(dir.Path("a.txt")));
  EXPECT_EQ(std::filesystem::file_size(dir.Path("trip.txt")), 4u);
}

}  // namespace
}  // namespace tessellog::cli
