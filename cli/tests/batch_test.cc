/*
 * Checks the plan that PlanJobs makes of a parsed command line: the table each log gets, and the
 * refusals where an output would land on a log or on another output. In the first two tests
 * arguments go through ParseCommandLine to PlanJobs, and either the planned table names or a part
 * of the German message is compared. The first asks the real disk, the second passes in a
 * FileFacts that plays case folding and second mounts, and the last checks the folding function
 * alone. Files and links must stand before planning, since clashes are also found by identity.
 */
#include "cli/batch.h"
#include "test_support/file_contents.h"
#include "test_support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "cli/path_names.h"
#include "cli/system.h"

namespace tessellog::cli {
namespace {

using testing::ScratchFolder;
using testing::WriteFile;

// One command line and what must come of it. A row with an error text is judged by that text
// alone, its tables are not looked at; with an empty one the tables must match.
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
  // A second name for trip.bin. The log "@hard" leads to the table hard.txt, and no comparison of
  // names would show that writing it replaces trip.bin.
  std::filesystem::create_hard_link(dir.Path("trip.bin"), dir.Path("hard.txt"));
  // A table's default name is the log's with its extension replaced by .txt, or with .txt added
  // where it has none. So "@a.bin" and "@a" both lead to "@a.txt" and clash, although none of
  // these files exists.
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
  // Writing to a symbolic link writes its target, so a table at link.txt would replace trip.bin
  // although the two names have nothing in common.
  std::filesystem::create_symlink(dir.Path("trip.bin"), dir.Path("link.txt"));
  cases.push_back(
      {"-o naming a link to the log", {"-o", "@link.txt", "@trip.bin"}, {}, "die Logdatei selbst"});
  std::filesystem::create_symlink(dir.Path("trip.bin"), dir.Path("link.svg"));
  cases.push_back({"a chart over a link to its log",
                   {"--plot", "@link.svg", "--no-table", "@trip.bin"},
                   {},
                   "die Grafik von „@trip.bin“ wäre die Logdatei selbst"});
#endif
  // Turns "@out%a.txt" into the full native path. Each search starts at the front again, so the
  // scratch path must not contain "@", or the loop would not end, nor "%", which is replaced after
  // it.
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
      // The comparison covers number and order: one job for each log, as they stand on the command
      // line. A job without a table has an empty name here.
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
  // Some of the refused rows would have trip.txt as their table, so a plan that already opened its
  // outputs for writing would have emptied it.
  EXPECT_EQ(std::filesystem::file_size(dir.Path("trip.txt")), 4u);
}

// The system's answers, but with chosen folders folding case and folders
// that show another one, as a second mount of it does.
class PlayedFacts final : public FileFacts {
 public:
  // Entries must be spelled in the form lexically_normal gives, since FoldsCase looks a folder up
  // by its exact text.
  std::set<std::string> folding;
  std::map<std::string, std::string> mounts;  // folder: the folder it shows

  // With b showing d, a question about "b/c.txt" goes to the system as "d/c.txt", so both names
  // get the same identity. Names outside the mounts are passed on unchanged.
  std::optional<platform::FileIdentity> IdentityOf(const std::string& name) override {
    const std::string path = NameOf(PathOf(name).lexically_normal());
    for (const auto& [mount, shown] : mounts) {
      // The separator in the prefix keeps a mount "b" from claiming a sibling such as "bc". The
      // mount itself has nothing after its name and needs the plain comparison.
      if (path == mount || path.rfind(mount + Separator(), 0) == 0) {
        return system::IdentityOf(shown + path.substr(mount.size()));
      }
    }
    return system::IdentityOf(name);
  }
  bool FoldsCase(const std::string& folder) override {
    return folding.contains(NameOf(PathOf(folder).lexically_normal()));
  }

 private:
  static std::string Separator() {
    return std::string(1, static_cast<char>(std::filesystem::path::preferred_separator));
  }
};

TEST(Batch, NamesThatOnlyACaseFoldingDiskOrASecondMountJoin) {
  ScratchFolder dir;
  // The played facts match folders as text, so links in the temporary path are resolved once here,
  // for the facts and the arguments alike.
  const std::string d = NameOf(std::filesystem::canonical(PathOf(dir.path())));
  const auto in = [&](const std::string& name) {
    return NameOf((PathOf(d) / PathOf(name)).make_preferred());
  };
  for (const char* folder : {"fat", "exact", "d", "b"})
    std::filesystem::create_directory(in(folder));
  // A table over a log needs the log to exist, hence d/c.txt. There is no d/a.txt, so the clash of
  // "d/a.bin" and "b/a" must be found before either table exists.
  for (const char* file : {"fat/trip.bin", "fat/TRIP.TXT", "fat/Trip.bin", "fat/trip",
                           "exact/a.bin", "exact/A.bin", "d/a.bin", "d/a", "d/c.txt"}) {
    WriteFile(in(file), "");
  }
  PlayedFacts facts;
  facts.folding = {in("fat")};
  facts.mounts = {{in("b"), in("d")}};
  const struct {
    const char* what;
    std::vector<std::string> logs;  // in the scratch folder; "-o" and "--plot" pass through
    const char* error;              // a part of the message; empty when the plan stands
  } cases[] = {
      {"a table that is another log in other case",
       {"fat/trip.bin", "fat/TRIP.TXT"},
       "die Tabelle „@fat/trip.txt“ von „@fat/trip.bin“ wäre die Logdatei „@fat/TRIP.TXT“ "
       "dieses Aufrufs"},
      {"two tables in other case",
       {"fat/Trip.bin", "fat/trip"},
       "„@fat/Trip.bin“ und „@fat/trip“ schrieben beide die Tabelle „@fat/Trip.txt“"},
      {"-o naming the log in other case", {"-o", "fat/TRIP.BIN", "fat/trip.bin"}, "selbst"},
      {"the chart in the table's place in other case",
       {"--plot", "fat/TRIP.TXT.svg", "-o", "fat/trip.txt.SVG", "fat/trip.bin"},
       "Tabelle und Grafik von „@fat/trip.bin“ wären dieselbe Datei"},
      {"where case counts, other case is another file", {"exact/a.bin", "exact/A.bin"}, ""},
      {"two tables through a second mount",
       {"d/a.bin", "b/a"},
       "„@d/a.bin“ und „@b/a“ schrieben beide die Tabelle „@d/a.txt“"},
      {"a table over a log seen through a second mount",
       {"d/c", "b/c.txt"},
       "die Tabelle „@d/c.txt“ von „@d/c“ wäre die Logdatei „@b/c.txt“"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args;
    for (const std::string& a : c.logs) args.push_back(a.starts_with("-") ? a : in(a));
    const CommandLine command_line = ParseCommandLine(args);
    ASSERT_EQ(command_line.action, CommandLine::Action::kConvert) << c.what;
    const Plan plan = PlanJobs(command_line, facts);
    std::string error = c.error;
    for (std::size_t at; (at = error.find('@')) != std::string::npos;) {
      error.replace(at, 1, NameOf(PathOf(d) / ""));
    }
    if (error.empty()) {
      EXPECT_EQ(plan.error, "") << c.what;
    } else {
      // The rows are written with "/", the message has native separators. The whole text can be
      // turned as a path because its only slashes stand in file names.
      EXPECT_NE(plan.error.find(NameOf(PathOf(error).make_preferred())), std::string::npos)
          << c.what << ": " << plan.error;
    }
  }
}

// The folding that the batch compares names by; here, rather than with
// platform's own tests, as the Windows build runs these too.
TEST(Batch, CaseFoldingTakesEachCharacterToItsUpperCase) {
  EXPECT_EQ(system::CaseFolded("Trip-2026.txt"), "TRIP-2026.TXT");
  // The upper case of ß is the two letters SS. Folding maps one character to one character, so ß
  // stays as it is.
  EXPECT_EQ(system::CaseFolded("Fahrt äöü ß"), "FAHRT ÄÖÜ ß");
  EXPECT_EQ(system::CaseFolded("ǆ ω"), system::CaseFolded("Ǆ Ω"));
#ifndef _WIN32  // there, a name that is no UTF-8 names no file at all
  const std::string not_utf8 = "a\xFF";
  // The literals are joined from two pieces because in "\xFFB" the B would be read as a further
  // hex digit.
  EXPECT_EQ(system::CaseFolded(not_utf8 + "b"), "A\xFF" + std::string("B"));  // the byte stays
#endif
}

}  // namespace
}  // namespace tessellog::cli
