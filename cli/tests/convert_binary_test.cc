// End-to-end runs of the tessellog-convert executable.
#include <gtest/gtest.h>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>

#include "test_support.h"

namespace tessellog {
namespace {

using testing::Bytes;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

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

// Console text on Windows ends its lines with CR LF.
std::string WithoutCarriageReturns(std::string text) {
  std::string::size_type at;
  while ((at = text.find("\r\n")) != std::string::npos) text.erase(at, 1);
  return text;
}

// Runs the converter in `dir` with `args`; standard input is NUL and
// standard output and error go to files, so neither is a console.
Outcome RunConverter(const TempDir& dir, const std::vector<std::string>& args) {
  const std::string out_path = dir.Path(".stdout"), err_path = dir.Path(".stderr");
  std::wstring command_line = Quoted(Wide(TESSELLOG_CONVERT_PATH));
  for (const std::string& a : args) command_line += L" " + Quoted(Wide(a));
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const auto open = [&](const std::string& name, DWORD access, DWORD disposition) {
    return CreateFileW(Wide(name).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = open("NUL", GENERIC_READ, OPEN_EXISTING);
  startup.hStdOutput = open(out_path, GENERIC_WRITE, CREATE_ALWAYS);
  startup.hStdError = open(err_path, GENERIC_WRITE, CREATE_ALWAYS);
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
  for (HANDLE h : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) CloseHandle(h);
  outcome.out = WithoutCarriageReturns(ReadFile(out_path));
  outcome.err = WithoutCarriageReturns(ReadFile(err_path));
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return outcome;
}
#else
// Runs the converter in `dir` with `args`; standard input is /dev/null and
// standard output and error go to files, so neither is a terminal.
Outcome RunConverter(const TempDir& dir, const std::vector<std::string>& args) {
  const std::string out_path = dir.Path(".stdout"), err_path = dir.Path(".stderr");
  std::vector<std::string> argv_strings = {TESSELLOG_CONVERT_PATH};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_strings) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string folder = dir.Path("");
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::chdir(folder.c_str()) != 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  Outcome outcome;
  int wstatus = 0;
  if (pid > 0 && ::waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) {
    outcome.status = WEXITSTATUS(wstatus);
  }
  outcome.out = ReadFile(out_path);
  outcome.err = ReadFile(err_path);
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return outcome;
}
#endif

const Bytes kTwoRecords = {197, 16, 40, 90, 0, 0, 255, 255};
const std::string kTwoRows =
    "Datum/Zeit\tLage\tTemp\tShock\tLum\tTrans\t\r\n"
    "05.03/10:20:30\t000101\t40\t784\t53\t255\t\r\n"
    "05.03/10:20:35\t000000\t255\t0\t255\t255\t\r\n";

TEST(ConvertBinary, PrintsItsVersion) {
  TempDir dir;
  const Outcome o = RunConverter(dir, {"--version"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "tessellog-convert 2.2\n");
}

TEST(ConvertBinary, ConvertsIntoTheLogNameWithTxtExtension) {
  TempDir dir;
  WriteFile(dir.Path("trip.bin"), kTwoRecords);
  const Outcome o = RunConverter(dir, {"--start", "5.3 10:20:30", "trip.bin"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");  // not a terminal, and a short run: no progress lines
  EXPECT_EQ(ReadFile(dir.Path("trip.txt")), kTwoRows);
}

TEST(ConvertBinary, ConvertsEachLogAndFailsIfAnyFailed) {
  TempDir dir;
  WriteFile(dir.Path("good.bin"), kTwoRecords);
  WriteFile(dir.Path("cut.bin"), {197, 16, 40, 90, 1, 2});
  WriteFile(dir.Path("also.bin"), kTwoRecords);
  const Outcome o = RunConverter(
      dir, {"-q", "--start=5.3 10:20:30", "good.bin", "missing.bin", "cut.bin", "also.bin"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err,
            "tessellog-convert: missing.bin: Logdatei kann nicht geöffnet werden!\n"
            "tessellog-convert: cut.bin: Lesen nach Dateiende (EOF).\n");
  EXPECT_EQ(ReadFile(dir.Path("good.txt")), kTwoRows);
  EXPECT_EQ(ReadFile(dir.Path("also.txt")), kTwoRows);
  EXPECT_EQ(ReadFile(dir.Path("cut.txt")), kTwoRows.substr(0, kTwoRows.rfind("05.03")));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("missing.txt")));
}

TEST(ConvertBinary, OutputThatIsTheLogFails) {
  TempDir dir;
  WriteFile(dir.Path("trip.txt"), kTwoRecords);
  const Outcome o = RunConverter(dir, {"trip.txt"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "tessellog-convert: trip.txt: Ausgabedatei kann nicht erstellt werden!\n");
  EXPECT_EQ(ReadFile(dir.Path("trip.txt")), std::string(kTwoRecords.begin(), kTwoRecords.end()));
}

TEST(ConvertBinary, MalformedCommandLineWritesNothing) {
  TempDir dir;
  WriteFile(dir.Path("trip.bin"), kTwoRecords);
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"trip.bin", "--reduce", "x"},
                                             {"--columns", "date,colour", "trip.bin"},
                                             {"-o", "a.txt", "trip.bin", "trip.bin"},
                                             {}}) {
    const Outcome o = RunConverter(dir, args);
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_NE(o.err.find("tessellog-convert: "), std::string::npos);
    EXPECT_NE(o.err.find("--help"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("trip.txt")));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("a.txt")));
  }
  const Outcome help = RunConverter(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: tessellog-convert [OPTIONS] LOGFILE...", 0), 0u);
}

}  // namespace
}  // namespace tessellog
