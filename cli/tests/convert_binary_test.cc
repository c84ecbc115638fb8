// End-to-end runs of the tessellog-convert executable, as a shell would
// start it: with files, pipes, a terminal, closed descriptors, another user.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#ifndef _WIN32
#include "test_support/as_nobody.h"
#endif
#include "platform/file.h"
#include "settings/key_store.h"
#include "test_support/file_contents.h"
#include "test_support/key_values.h"
#include "test_support/log_bytes.h"
#include "test_support/scratch_folder.h"
#include "test_support/trip_logs.h"

#ifdef _WIN32
// After key_store.h: <windows.h> defines REG_SZ and its kin as macros.
#include "common/windows_api.h"
#endif

namespace tessellog {
namespace {

using testing::Bytes;
using testing::ReadFile;
using testing::ScratchFolder;
using testing::WriteFile;

struct Launch {
  std::vector<std::string> args = {};
  std::string program = TESSELLOG_CONVERT_PATH;
  Bytes input = {};                             // standard input: a file holding these bytes
  std::vector<int> closed = {};                 // descriptors the converter starts without
  std::vector<std::string> env = {};            // "NAME=value" added to the environment
  std::optional<std::string> stdout_file = {};  // standard output appended to this file
  std::uint64_t file_size_limit = 0;            // bytes a file may grow to; 0: no limit (POSIX)
};

struct Outcome {
  int status = -1;
  std::string out;  // standard output, unless it went to stdout_file
  std::string err;
};

// Messages as the program printed them, without the CR that the Windows
// runtime puts before each LF; tables keep their own line ends.
std::string WithoutCarriageReturns(std::string text) {
  std::string::size_type at;
  while ((at = text.find("\r\n")) != std::string::npos) text.erase(at, 1);
  return text;
}

#ifdef _WIN32
std::wstring Wide(const std::string& utf8) {
  std::wstring wide(utf8.size(), L'\0');
  wide.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                          static_cast<int>(wide.size()))));
  return wide;
}

// One argument as CommandLineToArgvW reads it back: quoted, with the
// backslashes before a quote doubled.
std::wstring Quoted(const std::wstring& arg) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

// Runs the converter in `dir`; standard output and error go to files, so
// neither is a console. A closed stream is a standard handle that the
// converter starts without.
Outcome RunConverter(const ScratchFolder& dir, const Launch& launch) {
  const std::string in_path = dir.Path(".stdin"), out_path = dir.Path(".stdout"),
                    err_path = dir.Path(".stderr");
  WriteFile(in_path, launch.input);
  std::wstring command_line = Quoted(Wide(launch.program));
  for (const std::string& a : launch.args) command_line += L" " + Quoted(Wide(a));
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const auto open = [&](const std::string& name, DWORD access, DWORD disposition) {
    return CreateFileW(Wide(name).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE standard[3] = {open(in_path, GENERIC_READ, OPEN_EXISTING),
                        launch.stdout_file ? open(*launch.stdout_file, GENERIC_WRITE, OPEN_EXISTING)
                                           : open(out_path, GENERIC_WRITE, CREATE_ALWAYS),
                        open(err_path, GENERIC_WRITE, CREATE_ALWAYS)};
  // Appended as a shell's >> does: written from the end on.
  if (launch.stdout_file) SetFilePointerEx(standard[1], {}, nullptr, FILE_END);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = standard[0];
  startup.hStdOutput = standard[1];
  startup.hStdError = standard[2];
  for (int closed : launch.closed) {
    (closed == 0   ? startup.hStdInput
     : closed == 1 ? startup.hStdOutput
                   : startup.hStdError) = nullptr;
  }
  PROCESS_INFORMATION process{};
  Outcome outcome;
  if (CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS,
                     nullptr, Wide(dir.Path("")).c_str(), &startup, &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) outcome.status = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  for (HANDLE h : standard) CloseHandle(h);
  outcome.out = ReadFile(out_path);
  outcome.err = WithoutCarriageReturns(ReadFile(err_path));
  for (const std::string& path : {in_path, out_path, err_path}) std::filesystem::remove(path);
  return outcome;
}
#else
[[noreturn]] void ExecConverter(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> argv_strings = {program};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_strings) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

int WaitFor(pid_t pid) {
  int wstatus = 0;
  if (pid > 0 && ::waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) {
    return WEXITSTATUS(wstatus);
  }
  return -1;
}

// Runs the converter in `dir`; standard output and error go to files, so
// neither is a terminal.
Outcome RunConverter(const ScratchFolder& dir, const Launch& launch) {
  const std::string in_path = dir.Path(".stdin"), out_path = dir.Path(".stdout"),
                    err_path = dir.Path(".stderr");
  WriteFile(in_path, launch.input);
  const std::string folder = dir.Path("");
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open(in_path.c_str(), O_RDONLY);
    const int out = launch.stdout_file
                        ? ::open(launch.stdout_file->c_str(), O_WRONLY | O_APPEND)
                        : ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::chdir(folder.c_str()) != 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    for (int fd : {in, out, err}) ::close(fd);
    for (int fd : launch.closed) ::close(fd);
    for (const std::string& e : launch.env) ::putenv(const_cast<char*>(e.c_str()));
    if (launch.file_size_limit != 0) {
      const rlimit limit{launch.file_size_limit, launch.file_size_limit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
    }
    ExecConverter(launch.program, launch.args);
  }
  Outcome outcome;
  outcome.status = WaitFor(pid);
  outcome.out = ReadFile(out_path);
  outcome.err = ReadFile(err_path);
  for (const std::string& path : {in_path, out_path, err_path}) std::filesystem::remove(path);
  return outcome;
}

#endif

Outcome RunConverter(const ScratchFolder& dir, const std::vector<std::string>& args) {
  return RunConverter(dir, Launch{.args = args});
}

std::string Text(const Bytes& bytes) {
  return {bytes.begin(), bytes.end()};
}

// 5-byte records with a 16-bit temperature, and an end marker whose high
// temperature byte, which is not looked at, is 0.
using testing::Record5;
const Bytes kEndMarker5 = {255, 255, 255, 0, 255};
const Bytes kLog16 =
    testing::Concat({Record5(5, 784, 2880, 90), Record5(0, 0, 2880, 255), kEndMarker5});
const std::string kRows16 =
    "Datum/Zeit\tLage\tTemp\tShock\tLum\tTrans\t\r\n"
    "05.03/10:20:30\t000101\t22,50\t784\t53\t255\t\r\n"
    "05.03/10:20:35\t000000\t22,50\t0\t255\t255\t\r\n";
const std::string kHeaderOnly = kRows16.substr(0, kRows16.find("05.03"));

// 4-byte records: 8 bytes, no whole number of 5-byte records.
const Bytes kLog8 = {197, 16, 40, 90, 0, 0, 255, 255};
const std::string kRows8 =
    "Datum/Zeit\tLage\tTemp\tShock\tLum\tTrans\t\r\n"
    "05.03/10:20:30\t000101\t40\t784\t53\t255\t\r\n"
    "05.03/10:20:35\t000000\t255\t0\t255\t255\t\r\n";

const std::string kStart = "--start=5.3 10:20:30";

TEST(ConvertBinary, PrintsItsVersionAndAGermanHelp) {
  ScratchFolder dir;
  const Outcome version = RunConverter(dir, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(WithoutCarriageReturns(version.out), "tessellog-convert 2.2\n");
  const Outcome help = RunConverter(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Aufruf: tessellog-convert [OPTIONEN] LOGDATEI...", 0), 0u);
}

TEST(ConvertBinary, ReadsFiveByteRecordsByDefaultAndFourWith8BitTemp) {
  ScratchFolder dir;
  WriteFile(dir.Path("trip.bin"), kLog16);
  WriteFile(dir.Path("old.bin"), kLog8);
  const Outcome o = RunConverter(dir, {kStart, "trip.bin"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");  // not a terminal, and a short run: no progress lines
  EXPECT_EQ(ReadFile(dir.Path("trip.txt")), kRows16);

  const Outcome old = RunConverter(dir, {kStart, "--8bit-temp", "old.bin"});
  EXPECT_EQ(old.status, 0) << old.err;
  EXPECT_EQ(old.err, "");
  EXPECT_EQ(ReadFile(dir.Path("old.txt")), kRows8);
}

TEST(ConvertBinary, WarnsBeforeConvertingALogOfNoWholeNumberOfRecords) {
  ScratchFolder dir;
  WriteFile(dir.Path("old.bin"), kLog8);
  const Outcome o = RunConverter(dir, {kStart, "old.bin"});
  EXPECT_EQ(o.status, 1);  // the last 5-byte record is cut off
  EXPECT_EQ(o.err,
            "tessellog-convert: old.bin: Warnung: 8 Bytes sind keine ganze Zahl von "
            "5-Byte-Sätzen; stimmt die Satzlänge? (--8bit-temp liest 4-Byte-Sätze)\n"
            "tessellog-convert: old.bin: Lesen nach Dateiende (EOF).\n");

  // A warning, not a failure: a log with an end marker converts.
  WriteFile(dir.Path("ragged.bin"), testing::Concat({kLog8, testing::kEndMarker4, {1, 2, 3}}));
  const Outcome ragged = RunConverter(dir, {kStart, "--8bit-temp", "-q", "ragged.bin"});
  EXPECT_EQ(ragged.status, 0);
  EXPECT_EQ(ragged.err,
            "tessellog-convert: ragged.bin: Warnung: 15 Bytes sind keine ganze Zahl von "
            "4-Byte-Sätzen; stimmt die Satzlänge? (--16bit-temp liest 5-Byte-Sätze)\n");
  EXPECT_EQ(ReadFile(dir.Path("ragged.txt")), kRows8);
}

// Logs whose size is a whole number of both record sizes: only their
// content tells that they are read with the wrong one.
TEST(ConvertBinary, WarnsOfALogWhoseContentLooksLikeTheOtherRecordSize) {
  ScratchFolder dir;
  // 3000 records with the end marker: 12000 and 15000 bytes.
  WriteFile(dir.Path("four.bin"), testing::TripLog(testing::TripKind::kTrip, 2999, 4, 11));
  WriteFile(dir.Path("five.bin"), testing::TripLog(testing::TripKind::kTrip, 2999, 5, 11));
  struct Case {
    const char* log;
    const char* size_option;
    const char* doubt;  // nullptr: none
  };
  const Case cases[] = {
      {"four.bin", "--16bit-temp",
       "der Inhalt sieht nach 4-Byte-Sätzen aus, nicht nach 5-Byte-Sätzen; --8bit-temp liest sie"},
      {"five.bin", "--8bit-temp",
       "der Inhalt sieht nach 5-Byte-Sätzen aus, nicht nach 4-Byte-Sätzen; --16bit-temp liest "
       "sie"},
      {"four.bin", "--8bit-temp", nullptr},
      {"five.bin", "--16bit-temp", nullptr},
  };
  for (const Case& c : cases) {
    const Outcome o = RunConverter(dir, {"-q", "--summary", c.size_option, c.log});
    // A warning: the table is written all the same.
    EXPECT_EQ(o.status, 0) << c.log << ": " << o.err;
    EXPECT_NE(ReadFile(dir.Path(std::string(c.log, 4) + ".txt")).find("\r\n"), std::string::npos);
    if (c.doubt == nullptr) {
      EXPECT_EQ(o.err, "") << c.log << " " << c.size_option;
      EXPECT_EQ(o.out.find("Warnung"), std::string::npos) << o.out;
      continue;
    }
    EXPECT_EQ(o.err, "tessellog-convert: " + std::string(c.log) + ": Warnung: " + c.doubt + "\n");
    EXPECT_NE(WithoutCarriageReturns(o.out).find("\n  Warnung: " + std::string(c.doubt) + "\n"),
              std::string::npos)
        << o.out;
  }
}

TEST(ConvertBinary, ConvertsEachLogAndFailsIfAnyFailed) {
  ScratchFolder dir;
  WriteFile(dir.Path("good.bin"), kLog16);
  WriteFile(dir.Path("cut.bin"), testing::Concat({Record5(5, 784, 2880, 90), {1, 2, 3}}));
  WriteFile(dir.Path("also.bin"), kLog16);
  std::filesystem::create_directory(dir.Path("folder.bin"));
  const Outcome o = RunConverter(
      dir, {"-q", kStart, "good.bin", "missing.bin", "folder.bin", "cut.bin", "also.bin", "-n"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err,
            "tessellog-convert: missing.bin: Logdatei kann nicht geöffnet werden: Datei nicht "
            "gefunden\n"
            "tessellog-convert: folder.bin: Logdatei kann nicht geöffnet werden: ist ein Ordner\n"
            "tessellog-convert: cut.bin: Warnung: 8 Bytes sind keine ganze Zahl von "
            "5-Byte-Sätzen; stimmt die Satzlänge? (--8bit-temp liest 4-Byte-Sätze)\n"
            "tessellog-convert: cut.bin: Lesen nach Dateiende (EOF).\n");
  EXPECT_EQ(ReadFile(dir.Path("good.txt")), kRows16);
  EXPECT_EQ(ReadFile(dir.Path("also.txt")), kRows16);
  EXPECT_EQ(ReadFile(dir.Path("cut.txt")), kRows16.substr(0, kRows16.rfind("05.03")));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("missing.txt")));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("folder.txt")));
}

#ifndef _WIN32
// The workbook's library comes with a module that the converter loads only
// for a workbook, from beside itself or from where it is installed. Without
// the module a workbook fails with the reason and nothing is written, and a
// table is written as ever; with it beside the converter, the workbook is.
TEST(ConvertBinary, LoadsTheWorkbooksLibraryOnlyForAWorkbook) {
  namespace fs = std::filesystem;
  ScratchFolder dir;
  WriteFile(dir.Path("trip.bin"), kLog16);
  const std::string converter = dir.Path("tessellog-convert");
  fs::copy_file(TESSELLOG_CONVERT_PATH, converter);
  const Outcome without = RunConverter(
      dir, Launch{.args = {"-q", kStart, "-o", "trip.xlsx", "trip.bin"}, .program = converter});
  EXPECT_EQ(without.status, 1);
  EXPECT_EQ(without.err.rfind("tessellog-convert: trip.bin: keine Arbeitsmappe: tessellog-xlsx.so "
                              "ist nicht zu laden (gesucht in " +
                                  dir.Path(""),
                              0),
            0u)
      << without.err;
  EXPECT_FALSE(fs::exists(dir.Path("trip.xlsx")));
  const Outcome table =
      RunConverter(dir, Launch{.args = {"-q", kStart, "trip.bin"}, .program = converter});
  EXPECT_EQ(table.status, 0) << table.err;
  EXPECT_EQ(ReadFile(dir.Path("trip.txt")), kRows16);

  fs::copy_file(fs::path(TESSELLOG_CONVERT_PATH).parent_path() / "tessellog-xlsx.so",
                dir.Path("tessellog-xlsx.so"));
  const Outcome with = RunConverter(
      dir, Launch{.args = {"-q", kStart, "-o", "trip.xlsx", "trip.bin"}, .program = converter});
  EXPECT_EQ(with.status, 0) << with.err;
  EXPECT_EQ(ReadFile(dir.Path("trip.xlsx")).substr(0, 2), "PK");  // a ZIP archive
}
#endif

#ifndef _WIN32
// A full disk, as /dev/full gives it: the system's number with its cause.
TEST(ConvertBinary, NamesTheCauseOfAnErrorNumberDuringTheRun) {
  ScratchFolder dir;
  WriteFile(dir.Path("trip.bin"), kLog16);
  const Outcome o =
      RunConverter(dir, Launch{.args = {"-q", "-o", "-", "trip.bin"}, .stdout_file = "/dev/full"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err,
            "tessellog-convert: trip.bin: I/O-Fehler 28: kein Platz mehr auf dem "
            "Datenträger.\n");
}
#endif

TEST(ConvertBinary, NamesTheCauseOfAFailedOpenOrCreate) {
  ScratchFolder dir;
  WriteFile(dir.Path("trip.bin"), kLog16);
  WriteFile(dir.Path("locked.bin"), kLog16);
  std::filesystem::permissions(dir.Path("locked.bin"), std::filesystem::perms::none);
  WriteFile(dir.Path("taken.txt"), "");
  std::filesystem::permissions(dir.Path("taken.txt"), std::filesystem::perms::owner_read);
  const Outcome o = RunConverter(dir, {"-q", "-o", "no/such/folder.txt", "trip.bin"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err,
            "tessellog-convert: trip.bin: Ausgabedatei kann nicht erstellt werden: Ordner nicht "
            "gefunden\n");

  // A table that another run writes at the same time.
  platform::FileHandle handle = platform::kNoFile;
  ASSERT_EQ(
      platform::SystemFiles().CreateForWriting(dir.Path("held.txt"), platform::kNoFile, handle), 0);
  platform::File held(handle);
  const Outcome busy = RunConverter(dir, {"-q", "-o", "held.txt", "trip.bin"});
  held.Close();
  EXPECT_EQ(busy.status, 1);
  EXPECT_EQ(busy.err,
            "tessellog-convert: trip.bin: Ausgabedatei kann nicht erstellt werden: Datei ist "
            "gesperrt\n");

#ifdef _WIN32
  // A read-only file is refused to everyone but to root under Wine, which
  // writes anything as it does on Linux: then nothing is left to check here.
  const HANDLE probe = CreateFileW(Wide(dir.Path("taken.txt")).c_str(), GENERIC_WRITE, 0, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    std::filesystem::permissions(dir.Path("taken.txt"), std::filesystem::perms::all);
    GTEST_SKIP() << "read-only files are writable here (Wine run by root)";
  }
  const Outcome write = RunConverter(dir, {"-q", "-o", "taken.txt", "trip.bin"});
  EXPECT_EQ(write.status, 1);
  EXPECT_EQ(write.err,
            "tessellog-convert: trip.bin: Ausgabedatei kann nicht erstellt werden: Zugriff "
            "verweigert\n");
  std::filesystem::permissions(dir.Path("taken.txt"), std::filesystem::perms::all);
#else
  // Root reads and writes anything: the rights are checked as nobody, with
  // a copy of the converter that nobody can reach wherever the build is.
  const std::string converter = dir.Path("tessellog-convert");
  std::filesystem::copy_file(TESSELLOG_CONVERT_PATH, converter);
  ASSERT_TRUE(testing::GiveToNobody(dir.Path("")));
  const auto report = testing::ReportAsNobody([&] {
    const Outcome read =
        RunConverter(dir, Launch{.args = {"-q", "locked.bin"}, .program = converter});
    const Outcome write = RunConverter(
        dir, Launch{.args = {"-q", "-o", "taken.txt", "trip.bin"}, .program = converter});
    return std::to_string(read.status) + read.err + std::to_string(write.status) + write.err;
  });
  if (!report) GTEST_SKIP() << "no account nobody to test missing rights";
  EXPECT_EQ(*report,
            "1tessellog-convert: locked.bin: Logdatei kann nicht geöffnet werden: Zugriff "
            "verweigert\n"
            "1tessellog-convert: trip.bin: Ausgabedatei kann nicht erstellt werden: Zugriff "
            "verweigert\n");
#endif
}

TEST(ConvertBinary, DashReadsStandardInputAndWritesStandardOutput) {
  ScratchFolder dir;
  WriteFile(dir.Path("trip.bin"), kLog16);

  const Outcome both = RunConverter(dir, Launch{.args = {kStart, "-", "-o", "-"}, .input = kLog16});
  EXPECT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(both.out, kRows16);
  EXPECT_EQ(both.err, "");

  const Outcome in =
      RunConverter(dir, Launch{.args = {kStart, "-", "-o", "piped.txt"}, .input = kLog16});
  EXPECT_EQ(in.status, 0) << in.err;
  EXPECT_EQ(ReadFile(dir.Path("piped.txt")), kRows16);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("-")));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("-.txt")));

  // A table appended to a file already there keeps what was there.
  WriteFile(dir.Path("all.txt"), {'o', 'l', 'd', '\n'});
  const Outcome out = RunConverter(
      dir, Launch{.args = {kStart, "trip.bin", "-o", "-"}, .stdout_file = dir.Path("all.txt")});
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(ReadFile(dir.Path("all.txt")), "old\n" + kRows16);

  const Outcome cut =
      RunConverter(dir, Launch{.args = {kStart, "-", "-o", "-"}, .input = {1, 2, 3}});
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(cut.out, kHeaderOnly);
  EXPECT_EQ(cut.err, "tessellog-convert: (Standardeingabe): Lesen nach Dateiende (EOF).\n");
}

TEST(ConvertBinary, RefusesStandardStreamsThatCannotServe) {
  ScratchFolder dir;
  WriteFile(dir.Path("trip.bin"), kLog16);
  const struct {
    Launch launch;
    const char* message;
  } cases[] = {
      {{.args = {"-"}}, "die Standardeingabe (LOGDATEI „-“) braucht -o DATEI"},
      {{.args = {"-", "-o", "-"}, .closed = {0}}, "die Standardeingabe ist geschlossen"},
      {{.args = {"trip.bin", "-o", "-"}, .closed = {1}}, "die Standardausgabe ist geschlossen"},
      {{.args = {"trip.bin", "-o", "-"}, .stdout_file = dir.Path("trip.bin")},
       "die Standardausgabe ist die Logdatei „trip.bin“"},
  };
  for (const auto& c : cases) {
    const Outcome o = RunConverter(dir, c.launch);
    EXPECT_EQ(o.status, 2) << c.message;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
  }
  EXPECT_EQ(ReadFile(dir.Path("trip.bin")), Text(kLog16));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("trip.txt")));
}

TEST(ConvertBinary, ClosedStandardStreamsNeverReceiveTheTable) {
  // Started without standard output and error, the log and the table would
  // get their numbers, and the error message would land in the table.
  ScratchFolder dir;
  WriteFile(dir.Path("cut.bin"), testing::Concat({Record5(5, 784, 2880, 90), {1, 2, 3}}));
  const Outcome o = RunConverter(dir, Launch{.args = {kStart, "cut.bin"}, .closed = {1, 2}});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(ReadFile(dir.Path("cut.txt")), kRows16.substr(0, kRows16.rfind("05.03")));
}

// What was asked for on standard output (help, version, a summary) and
// could not be written there fails the run with a message, as coreutils'
// programs do; a run that writes nothing there does not care where it goes.
TEST(ConvertBinary, OutputThatCannotBeWrittenFailsTheRun) {
  ScratchFolder dir;
  WriteFile(dir.Path("trip.bin"), kLog16);
  const std::string full =
      "tessellog-convert: Schreibfehler auf der Standardausgabe: kein Platz mehr auf dem "
      "Datenträger\n";
  const std::string closed =
      "tessellog-convert: Schreibfehler auf der Standardausgabe: sie ist geschlossen\n";
  const struct {
    Launch launch;
    int status;
    std::string err;
  } cases[] = {
#ifndef _WIN32
      {{.args = {"--help"}, .stdout_file = "/dev/full"}, 1, full},
      {{.args = {"--version"}, .stdout_file = "/dev/full"}, 1, full},
      {{.args = {"-q", "--summary", "--no-table", "trip.bin"}, .stdout_file = "/dev/full"},
       1,
       full},
      {{.args = {"-q", "--summary", "trip.bin"}, .stdout_file = "/dev/full"}, 1, full},
      {{.args = {"-q", "trip.bin"}, .stdout_file = "/dev/full"}, 0, ""},
#endif
      {{.args = {"--help"}, .closed = {1}}, 1, closed},
      {{.args = {"--version"}, .closed = {1}}, 1, closed},
      {{.args = {"-q", "--summary", "--no-table", "trip.bin"}, .closed = {1}}, 1, closed},
      {{.args = {"-q", "trip.bin"}, .closed = {1}}, 0, ""},
  };
  for (const auto& c : cases) {
    const Outcome o = RunConverter(dir, c.launch);
    std::string call;
    for (const std::string& arg : c.launch.args) call += " " + arg;
    EXPECT_EQ(o.status, c.status) << call;
    EXPECT_EQ(o.err, c.err) << call;
  }
}

#ifndef _WIN32
// A log that is a FIFO is read as cat reads it: the run waits for a writer
// that comes late, and takes every record it writes, in as many writes as
// it makes; the writer does not block for want of a reader.
TEST(ConvertBinary, AFifoLogWaitsForItsWriter) {
  ScratchFolder dir;
  const std::string fifo = dir.Path("live.bin");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string writer_report;
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Without waiting: a FIFO without a reader refuses at once (ENXIO)
    // instead of blocking the test.
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) {
      writer_report = std::string("no reader: ") + std::strerror(errno);
      // Let a reader that waits after all see the end.
      ::close(::open(fifo.c_str(), O_RDWR | O_NONBLOCK));
      return;
    }
    ::fcntl(fd, F_SETFL, 0);
    const std::size_t half = kLog16.size() / 2;
    const bool whole = ::write(fd, kLog16.data(), half) == static_cast<ssize_t>(half) &&
                       (std::this_thread::sleep_for(std::chrono::milliseconds(100)), true) &&
                       ::write(fd, kLog16.data() + half, kLog16.size() - half) ==
                           static_cast<ssize_t>(kLog16.size() - half);
    writer_report = whole ? "written" : std::string("write: ") + std::strerror(errno);
    ::close(fd);
  });
  const Outcome o = RunConverter(dir, {kStart, "-q", "live.bin"});
  writer.join();
  EXPECT_EQ(writer_report, "written");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(ReadFile(dir.Path("live.txt")), kRows16);
}

// A settings file that this user may read but not replace (the file or its
// folder read-only) is one that the window does not load: --saved names
// that cause instead of calling the file unreadable.
TEST(ConvertBinary, SavedNamesWhyTheWindowDoesNotLoadItsSettings) {
  ScratchFolder dir;
  WriteFile(dir.Path("old.bin"), kLog8);
  const std::string config = dir.Path("config");
  const std::string file = config + "/brindlework/tessellog.reg";
  {
    auto store = MakeFileKeyStore(file);
    testing::PutValues(*store, testing::DefaultKeyValues());
  }
  // A copy of the converter that nobody can reach wherever the build is.
  const std::string converter = dir.Path("tessellog-convert");
  std::filesystem::copy_file(TESSELLOG_CONVERT_PATH, converter);
  if (!testing::GiveToNobody(dir.Path(""))) GTEST_SKIP() << "no account nobody here";
  namespace fs = std::filesystem;
  const fs::perms read_only =
      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  const std::string not_loaded =
      "; das Fenster lädt sie so nicht, denn es öffnet sie auch zum Speichern\n"
      "„tessellog-convert --help“ zeigt alle Optionen.\n";
  const struct {
    const char* what;
    std::string path;
    fs::perms perms;
    std::string err;
  } cases[] = {
      {"read-only file", file, read_only,
       "tessellog-convert: --saved: die gespeicherten Einstellungen in „" + file +
           "“ sind schreibgeschützt" + not_loaded},
      {"read-only folder", config + "/brindlework",
       read_only | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
       "tessellog-convert: --saved: der Ordner der gespeicherten Einstellungen in „" + file +
           "“ ist schreibgeschützt" + not_loaded},
      {"unreadable file", file, fs::perms::owner_write,
       "tessellog-convert: --saved: die gespeicherten Einstellungen in „" + file +
           "“ sind nicht lesbar\n„tessellog-convert --help“ zeigt alle Optionen.\n"},
  };
  for (const auto& c : cases) {
    const fs::perms before = fs::status(c.path).permissions();
    fs::permissions(c.path, c.perms);
    const auto report = testing::ReportAsNobody([&] {
      const Outcome o = RunConverter(dir, Launch{.args = {"--saved", "old.bin"},
                                                 .program = converter,
                                                 .env = {"XDG_CONFIG_HOME=" + config}});
      return std::to_string(o.status) + " " + o.err;
    });
    fs::permissions(c.path, before);
    if (!report) GTEST_SKIP() << "root cannot drop its rights here";
    EXPECT_EQ(*report, "2 " + c.err) << c.what;
  }
  EXPECT_FALSE(fs::exists(dir.Path("old.txt")));
}
#endif

TEST(ConvertBinary, RefusesABatchThatWouldOverwriteAFileBeforeConvertingAny) {
  ScratchFolder dir;
  WriteFile(dir.Path("first.bin"), kLog16);
  WriteFile(dir.Path("a.bin"), kLog16);
  WriteFile(dir.Path("a"), kLog16);
  WriteFile(dir.Path("trip"), kLog16);
  WriteFile(dir.Path("trip.txt"), kLog16);
  const Outcome same = RunConverter(dir, {"first.bin", "a.bin", "a"});
  EXPECT_EQ(same.status, 2);
  EXPECT_EQ(same.err,
            "tessellog-convert: „a.bin“ und „a“ schrieben beide die Tabelle „a.txt“\n"
            "„tessellog-convert --help“ zeigt alle Optionen.\n");
  const Outcome over = RunConverter(dir, {"first.bin", "trip", "trip.txt"});
  EXPECT_EQ(over.status, 2);
  EXPECT_NE(over.err.find("die Tabelle „trip.txt“ von „trip“ wäre die Logdatei „trip.txt“"),
            std::string::npos)
      << over.err;
  EXPECT_FALSE(std::filesystem::exists(dir.Path("first.txt")));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("a.txt")));
  EXPECT_EQ(ReadFile(dir.Path("trip.txt")), Text(kLog16));
}

#ifndef _WIN32  // links, FIFOs and file-size limits
TEST(ConvertBinary, NeverWritesATableOverAFileOfTheBatchThatAppearedMeanwhile) {
  // While the batch waits for the second log, a FIFO, the third log's
  // table becomes a link to the first one's: the check before the run saw
  // nothing wrong, the table opened must be refused.
  ScratchFolder dir;
  WriteFile(dir.Path("a.bin"), kLog16);
  const Bytes other = testing::Concat({Record5(1, 2, 3000, 4), kEndMarker5});
  WriteFile(dir.Path("c.bin"), other);
  ASSERT_EQ(::mkfifo(dir.Path("b.bin").c_str(), 0600), 0);
  const int feed = ::open(dir.Path("b.bin").c_str(), O_RDWR);
  ASSERT_GE(feed, 0);
  std::thread meanwhile([&] {
    for (int wait = 0; wait < 1000 && ReadFile(dir.Path("a.txt")) != kRows16; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::filesystem::create_symlink("a.txt", dir.Path("c.txt"));
    std::size_t written = 0;
    platform::File fifo(feed);
    fifo.Write(kLog16.data(), kLog16.size(), written);
    // Closed once the batch has read it all: a FIFO that no one holds open
    // forgets what it was given.
    int unread = 1;
    for (int wait = 0; wait < 1000 && ::ioctl(feed, FIONREAD, &unread) == 0 && unread > 0; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  const Outcome o = RunConverter(dir, {"-q", kStart, "a.bin", "b.bin", "c.bin"});
  meanwhile.join();
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err,
            "tessellog-convert: c.bin: Ausgabedatei kann nicht erstellt werden: Datei ist "
            "belegt\n");
  EXPECT_EQ(ReadFile(dir.Path("a.txt")), kRows16);
  EXPECT_EQ(ReadFile(dir.Path("b.txt")), kRows16);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("c.txt")));
}

TEST(ConvertBinary, AChartGoesThroughALinkToItsTargetAndAFailedOneLeavesBoth) {
  ScratchFolder dir;
  WriteFile(dir.Path("trip.bin"), kLog16);
  std::filesystem::create_directory(dir.Path("charts"));
  WriteFile(dir.Path("charts/old.svg"), "alt");
  std::filesystem::create_symlink("charts/old.svg", dir.Path("chart.svg"));
  std::filesystem::create_symlink(dir.Path("charts/new.svg"), dir.Path("new.svg"));
  const auto svg = [&](const std::string& name) {
    return ReadFile(dir.Path(name)).find("</svg>") != std::string::npos;
  };
  const auto listing = [&](const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path(folder))) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  // A disk that takes the table, not the chart.
  const Outcome full = RunConverter(
      dir,
      Launch{.args = {"-q", kStart, "--plot", "chart.svg", "trip.bin"}, .file_size_limit = 1000});
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(
      full.err.rfind("tessellog-convert: trip.bin: Grafik „chart.svg“ nicht geschrieben: ", 0), 0u)
      << full.err;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("chart.svg")));
  EXPECT_EQ(ReadFile(dir.Path("charts/old.svg")), "alt");
  EXPECT_EQ(listing("charts"), std::vector<std::string>{"old.svg"});

  // Through a link into another folder, and through one whose target is
  // yet to be made: the targets get the charts, the links stay.
  const Outcome o =
      RunConverter(dir, {"-q", kStart, "--plot", "chart.svg", "--no-table", "trip.bin"});
  EXPECT_EQ(o.status, 0) << o.err;
  const Outcome made =
      RunConverter(dir, {"-q", kStart, "--plot", "new.svg", "--no-table", "trip.bin"});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("chart.svg")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("new.svg")));
  EXPECT_TRUE(svg("charts/old.svg"));
  EXPECT_TRUE(svg("charts/new.svg"));
  EXPECT_EQ(listing("charts"), (std::vector<std::string>{"new.svg", "old.svg"}));

  // A folder that nobody may write in: the chart cannot be made beside its
  // target, which stays as it was.
  WriteFile(dir.Path("charts/old.svg"), "alt");
  const std::string converter = dir.Path("tessellog-convert");
  std::filesystem::copy_file(TESSELLOG_CONVERT_PATH, converter);
  ASSERT_TRUE(testing::GiveToNobody(dir.Path("")));
  std::filesystem::permissions(dir.Path("charts"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  const auto report = testing::ReportAsNobody([&] {
    const Outcome locked = RunConverter(
        dir, Launch{.args = {"-q", kStart, "--plot", "chart.svg", "--no-table", "trip.bin"},
                    .program = converter});
    return std::to_string(locked.status) + locked.err;
  });
  if (!report) GTEST_SKIP() << "no account nobody to test a folder without rights";
  EXPECT_EQ(*report,
            "1tessellog-convert: trip.bin: Grafik „chart.svg“ kann nicht erstellt werden: "
            "Zugriff verweigert\n");
  EXPECT_EQ(ReadFile(dir.Path("charts/old.svg")), "alt");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("chart.svg")));
}
#endif

TEST(ConvertBinary, OutputDirAndNoClobber) {
  ScratchFolder dir;
  std::filesystem::create_directories(dir.Path("logs/old"));
  std::filesystem::create_directory(dir.Path("tables"));
  WriteFile(dir.Path("logs/a.bin"), kLog16);
  WriteFile(dir.Path("logs/old/b.bin"), kLog16);
  const Outcome first =
      RunConverter(dir, {kStart, "--output-dir", "tables", "logs/a.bin", "logs/old/b.bin"});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(ReadFile(dir.Path("tables/a.txt")), kRows16);
  EXPECT_EQ(ReadFile(dir.Path("tables/b.txt")), kRows16);

  WriteFile(dir.Path("tables/a.txt"), {'m', 'i', 'n', 'e'});
  std::filesystem::remove(dir.Path("tables/b.txt"));
  const Outcome again =
      RunConverter(dir, {kStart, "-n", "--output-dir=tables/", "logs/a.bin", "logs/old/b.bin"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err,
            "tessellog-convert: logs/a.bin: übersprungen, die Tabelle „tables/a.txt“ gibt es "
            "schon\n");
  EXPECT_EQ(ReadFile(dir.Path("tables/a.txt")), "mine");
  EXPECT_EQ(ReadFile(dir.Path("tables/b.txt")), kRows16);

  const Outcome missing = RunConverter(dir, {"--output-dir", "nowhere", "logs/a.bin"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("„nowhere“ gibt es nicht"), std::string::npos) << missing.err;
}

#ifndef _WIN32  // the file store; on Windows the machine's registry key, which tests leave alone
TEST(ConvertBinary, SavedTakesTheWindowsSettingsAndLaterOptionsWin) {
  ScratchFolder dir;
  WriteFile(dir.Path("old.bin"), kLog8);
  const std::string config = dir.Path("config");
  const Launch base{.args = {"--saved", "old.bin"}, .env = {"XDG_CONFIG_HOME=" + config}};

  const Outcome none = RunConverter(dir, base);
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err,
            "tessellog-convert: --saved: keine gespeicherten Einstellungen in „" + config +
                "/brindlework/tessellog.reg“; das Fenster speichert sie, wenn es geschlossen "
                "wird\n„tessellog-convert --help“ zeigt alle Optionen.\n");
  EXPECT_FALSE(std::filesystem::exists(dir.Path("old.txt")));

  // The window last showed: 8-bit records, no transport column, ";" as
  // separator, a start of 31.12 23:59:58, every second record.
  auto values = testing::DefaultKeyValues();
  for (testing::RawValue& v : values) {
    if (v.name == "IncludeTrans") v.data = testing::Dword(0);
    if (v.name == "DecimalSeparator") v.data = ";";
    if (v.name == "StartMonth") v.data = "12";
    if (v.name == "StartDay") v.data = "31";
    if (v.name == "StartHour") v.data = "23";
    if (v.name == "StartMinute") v.data = "59";
    if (v.name == "StartSecond") v.data = "58";
  }
  {
    auto store = MakeFileKeyStore(config + "/brindlework/tessellog.reg");
    testing::PutValues(*store, values);
  }
  const Outcome saved = RunConverter(dir, base);
  EXPECT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(ReadFile(dir.Path("old.txt")),
            "Datum/Zeit\tLage\tTemp\tShock\tLum\t\r\n"
            "31.12/23:59:58\t000101\t40\t784\t53\t\r\n"
            "01.01/00:00:03\t000000\t255\t0\t255\t\r\n");

  Launch changed = base;
  changed.args = {"--saved", "--columns", "time,temp", "--start", "1.2 3:04:05", "old.bin"};
  const Outcome over = RunConverter(dir, changed);
  EXPECT_EQ(over.status, 0) << over.err;
  EXPECT_EQ(ReadFile(dir.Path("old.txt")), "Zeit\tTemp\t\r\n03:04\t40\t\r\n03:04\t255\t\r\n");

  // ISO dates count the year on at its turn. They need a start that is a
  // day of the calendar, which the window's stored fields need not be.
  changed.args = {"--saved", "--iso-dates", "2026", "old.bin"};
  const Outcome iso = RunConverter(dir, changed);
  EXPECT_EQ(iso.status, 0) << iso.err;
  EXPECT_EQ(ReadFile(dir.Path("old.txt")),
            "Datum/Zeit\tLage\tTemp\tShock\tLum\t\r\n"
            "2026-12-31 23:59:58\t000101\t40\t784\t53\t\r\n"
            "2027-01-01 00:00:03\t000000\t255\t0\t255\t\r\n");
  for (testing::RawValue& v : values) {
    if (v.name == "StartMonth") v.data = "2";
    if (v.name == "StartDay") v.data = "30";
  }
  {
    auto store = MakeFileKeyStore(config + "/brindlework/tessellog.reg");
    testing::PutValues(*store, values);
  }
  std::filesystem::remove(dir.Path("old.txt"));
  const Outcome no_day = RunConverter(dir, changed);
  EXPECT_EQ(no_day.status, 2);
  EXPECT_NE(no_day.err.find("--iso-dates: der gespeicherte Start ist kein Datum: den Tag 30 hat "
                            "der Monat 2 nicht"),
            std::string::npos)
      << no_day.err;
  EXPECT_FALSE(std::filesystem::exists(dir.Path("old.txt")));

  for (testing::RawValue& v : values) {
    if (v.name == "DecimalSeparator") v.data = "\t";
  }
  {
    auto store = MakeFileKeyStore(config + "/brindlework/tessellog.reg");
    testing::PutValues(*store, values);
  }
  const Outcome tab = RunConverter(dir, base);
  EXPECT_EQ(tab.status, 2);
  EXPECT_NE(tab.err.find("--saved: gespeichertes Dezimaltrennzeichen „\\x09“: ein Steuerzeichen"),
            std::string::npos)
      << tab.err;
}

// The stored separator as the window left it, in UTF-8 or in the original
// program's Windows-1252: a visible character that is no digit converts, any
// other refuses the run as the option would.
TEST(ConvertBinary, SavedSeparatorMustBeOneVisibleCharacterThatIsNoDigit) {
  ScratchFolder dir;
  WriteFile(dir.Path("trip.bin"), kLog16);
  const std::string config = dir.Path("config");
  const Launch launch{.args = {"--saved", "--16bit-temp", "--columns", "temp", "trip.bin"},
                      .env = {"XDG_CONFIG_HOME=" + config}};
  struct Case {
    std::string stored;
    std::string shown;    // the table's temperature, or empty when refused
    std::string problem;  // what the refusal says
  };
  const Case cases[] = {
      {";", "22;50", ""},
      {"\xB7",
       "22\xC2\xB7"
       "50",
       ""},  // "·" in Windows-1252
      {"\xC2\xB7",
       "22\xC2\xB7"
       "50",
       ""},  // and in UTF-8
      {"\x92",
       "22\xE2\x80\x99"
       "50",
       ""},  // "’" in Windows-1252
      {"\xA0", "", "„\xC2\xA0“: ein Leerzeichen ist in der Tabelle nicht zu sehen"},
      {"\xAD", "", "ein Formatzeichen ist in der Tabelle nicht zu sehen (U+00AD)"},
      {"\xE2\x80\x8B", "", "ein Formatzeichen ist in der Tabelle nicht zu sehen (U+200B)"},
      {"\xEF\xBB\xBF", "", "(U+FEFF)"},
      {"\xCC\x81", "", "ein Kombinationszeichen verschmölze mit der Ziffer davor (U+0301)"},
      {"\xD9\xA5", "", "eine Ziffer machte aus jeder Temperatur eine andere Zahl (U+0665)"},
      {"\xEF\xBC\x95", "", "(U+FF15)"},
  };
  for (const Case& c : cases) {
    auto values = testing::DefaultKeyValues();
    for (testing::RawValue& v : values) {
      if (v.name == "DecimalSeparator") v.data = c.stored;
    }
    {
      auto store = MakeFileKeyStore(config + "/brindlework/tessellog.reg");
      testing::PutValues(*store, values);
    }
    std::filesystem::remove(dir.Path("trip.txt"));
    const Outcome o = RunConverter(dir, launch);
    if (c.problem.empty()) {
      EXPECT_EQ(o.status, 0) << c.stored << ": " << o.err;
      EXPECT_EQ(ReadFile(dir.Path("trip.txt")),
                "Temp\t\r\n" + c.shown + "\t\r\n" + c.shown + "\t\r\n")
          << c.stored;
      continue;
    }
    EXPECT_EQ(o.status, 2) << c.stored;
    EXPECT_NE(o.err.find("tessellog-convert: --saved: gespeichertes Dezimaltrennzeichen „"),
              std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find(c.problem), std::string::npos) << o.err;
    EXPECT_FALSE(std::filesystem::exists(dir.Path("trip.txt"))) << c.stored;
  }
}

#endif

TEST(ConvertBinary, IsoDatesCountTheYearOnAtItsTurn) {
  ScratchFolder dir;
  WriteFile(dir.Path("trip.bin"), kLog16);
  struct Case {
    const char* columns;
    const char* rows;  // the two rows' date/time items, or none
  };
  const Case cases[] = {
      {"date,time,seconds", "2026-12-31 23:59:58\t\r\n2027-01-01 00:00:03\t\r\n"},
      {"date,time", "2026-12-31 23:59\t\r\n2027-01-01 00:00\t\r\n"},
      {"date", "2026-12-31\t\r\n2027-01-01\t\r\n"},
      {"time,seconds", "23:59:58\t\r\n00:00:03\t\r\n"},
      {"seconds,temp", "22,50\t\r\n22,50\t\r\n"},  // seconds belong to the time
  };
  for (const Case& c : cases) {
    const Outcome o = RunConverter(dir, {"-q", "--start", "31.12 23:59:58", "--iso-dates", "2026",
                                         "--columns", c.columns, "-o", "-", "trip.bin"});
    EXPECT_EQ(o.status, 0) << c.columns << ": " << o.err;
    const std::string rows = o.out.substr(o.out.find('\n') + 1);
    EXPECT_EQ(rows, c.rows) << c.columns;
  }
}

TEST(ConvertBinary, SummaryBesideTheTableOrInsteadOfIt) {
  ScratchFolder dir;
  WriteFile(dir.Path("trip.bin"), kLog16);
  const std::string summary =
      "  Verwendete Sätze:      2\n"
      "  Erster Satz:           05.03/10:20:30\n"
      "  Letzter Satz:          05.03/10:20:35\n"
      "  Dauer:                 00:00:10\n"
      "  Temperatur min.:       22,50 am 05.03/10:20:30\n"
      "  Temperatur max.:       22,50 am 05.03/10:20:30\n"
      "  Temperatur Mittel:     22,50\n"
      "  Erschütterungen ab 1:  1 Satz\n"
      "  Erschütterung max.:    784\n"
      "  Transportiert:         00:00:10 in 2 Zeilen\n"
      "  Helligkeit min.:       53\n"
      "  Helligkeit max.:       255\n";
  // Standard output is text: on Windows its lines end in CR LF.
  const Outcome beside = RunConverter(dir, {kStart, "--summary", "trip.bin"});
  EXPECT_EQ(beside.status, 0) << beside.err;
  EXPECT_EQ(WithoutCarriageReturns(beside.out), "Übersicht trip.bin:\n" + summary);
  EXPECT_EQ(ReadFile(dir.Path("trip.txt")), kRows16);

  // With the table on standard output, the summary goes to standard error.
  const Outcome piped =
      RunConverter(dir, Launch{.args = {kStart, "--summary", "-", "-o", "-"}, .input = kLog16});
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, kRows16);
  EXPECT_EQ(piped.err, "Übersicht (Standardeingabe):\n" + summary);

  std::filesystem::remove(dir.Path("trip.txt"));
  const Outcome alone = RunConverter(dir, {kStart, "--summary", "--no-table", "trip.bin"});
  EXPECT_EQ(alone.status, 0) << alone.err;
  EXPECT_EQ(WithoutCarriageReturns(alone.out), "Übersicht trip.bin:\n" + summary);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("trip.txt")));

  // A log cut inside a record: the rows before the cut, said to be so.
  WriteFile(dir.Path("cut.bin"), testing::Concat({kLog16, {1, 2}}));
  const Outcome cut = RunConverter(dir, {kStart, "-q", "--summary", "--16bit-temp", "cut.bin"});
  EXPECT_EQ(cut.status, 0) << cut.err;  // the end marker comes first
  WriteFile(dir.Path("cut.bin"),
            testing::Concat({Record5(5, 784, 2880, 90), Record5(0, 0, 2880, 255), {1, 2}}));
  const Outcome failed = RunConverter(dir, {kStart, "-q", "--summary", "cut.bin"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(WithoutCarriageReturns(failed.out),
            "Übersicht cut.bin:\n" + summary + "  (nur die Sätze bis zum Fehler)\n");
}

TEST(ConvertBinary, NamesReachTheTerminalWithControlCharactersEscaped) {
  ScratchFolder dir;
  const Outcome o = RunConverter(dir, {"-q", "evil\x1b]0;owned\x07\n.bin"});
  EXPECT_EQ(o.status, 1);
  // Windows allows no control characters in names at all.
#ifdef _WIN32
  const std::string cause = "ungültiger Dateiname";
#else
  const std::string cause = "Datei nicht gefunden";
#endif
  EXPECT_EQ(o.err,
            "tessellog-convert: evil\\x1b]0;owned\\x07\\x0a.bin: Logdatei kann nicht geöffnet "
            "werden: " +
                cause + "\n");
}

TEST(ConvertBinary, MalformedCommandLineWritesNothing) {
  ScratchFolder dir;
  WriteFile(dir.Path("trip.bin"), kLog16);
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"trip.bin", "--reduce", "x"},
                                             {"--columns", "date,colour", "trip.bin"},
                                             {"-o", "a.txt", "trip.bin", "trip.bin"},
                                             {"--start", "31.13 25:61:61", "trip.bin"},
                                             {"--decimal-separator", "\t", "trip.bin"},
                                             {}}) {
    const Outcome o = RunConverter(dir, args);
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_EQ(o.err.rfind("tessellog-convert: ", 0), 0u) << o.err;
    EXPECT_NE(o.err.find("„tessellog-convert --help“ zeigt alle Optionen."), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("trip.txt")));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("a.txt")));
  }
}

#ifndef _WIN32  // pseudo-terminals
// A pseudo-terminal in raw mode, so that what the converter writes arrives
// byte for byte.
struct Terminal {
  int master = -1;
  std::string slave_name;
  Terminal() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    slave_name = ::ptsname(master);
  }
  ~Terminal() {
    if (master >= 0) ::close(master);
  }
};

// Runs the converter with standard error on a terminal, and standard output
// too when `output_on_terminal`; returns what the terminal showed. An
// argument "@terminal" becomes the terminal's name.
std::string RunOnTerminal(const ScratchFolder& dir, const std::vector<std::string>& args,
                          bool output_on_terminal, int& status) {
  Terminal terminal;
  if (terminal.slave_name.empty()) return "<no terminal>";
  // Held open here as well, so that reading the other end never meets a
  // terminal without any user.
  const int held = ::open(terminal.slave_name.c_str(), O_RDWR | O_NOCTTY);
  termios mode{};
  if (held < 0 || ::tcgetattr(held, &mode) != 0) return "<no terminal>";
  ::cfmakeraw(&mode);
  ::tcsetattr(held, TCSANOW, &mode);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(dir.Path(".stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || ::chdir(dir.Path("").c_str()) != 0) ::_exit(127);
    ::dup2(output_on_terminal ? held : out, 1);
    ::dup2(held, 2);
    ::close(held);
    ::close(out);
    ::close(terminal.master);
    std::vector<std::string> named = args;
    std::replace(named.begin(), named.end(), std::string("@terminal"), terminal.slave_name);
    ExecConverter(TESSELLOG_CONVERT_PATH, named);
  }
  std::string shown;
  char buffer[4096];
  const auto drain = [&](int timeout_ms) {
    pollfd ready{terminal.master, POLLIN, 0};
    while (::poll(&ready, 1, timeout_ms) > 0) {
      const ssize_t n = ::read(terminal.master, buffer, sizeof buffer);
      if (n <= 0) break;
      shown.append(buffer, static_cast<std::size_t>(n));
    }
  };
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, WNOHANG) == 0) drain(50);
  drain(0);
  ::close(held);
  status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return shown;
}

TEST(ConvertBinary, ProgressGoesToATerminalNeverIntoTheTable) {
  ScratchFolder dir;
  std::vector<Bytes> records(250, Record5(1, 0, 100, 10));
  WriteFile(dir.Path("long.bin"), testing::Concat(records));
  int status = -1;
  const std::string shown = RunOnTerminal(dir, {kStart, "long.bin", "-o", "-"}, false, status);
  EXPECT_EQ(status, 0);
  // The first counter text shows at once; the line is cleared at the end.
  EXPECT_EQ(shown.rfind("\rlong.bin: Auswertung läuft... (Zeile 100)\x1b[K", 0), 0u) << shown;
  EXPECT_TRUE(shown.ends_with("\r\x1b[K")) << shown;
  const std::string table = ReadFile(dir.Path(".stdout"));
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 251);
  EXPECT_EQ(table.find("Auswertung"), std::string::npos);

  // Table and progress on one screen: the table alone.
  const std::string screen = RunOnTerminal(dir, {kStart, "long.bin", "-o", "-"}, true, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(screen, table);
  const std::string named =
      RunOnTerminal(dir, {kStart, "long.bin", "-o", "@terminal"}, false, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(named, table);
}

#endif

}  // namespace
}  // namespace tessellog
