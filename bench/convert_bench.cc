// Speed and memory of tessellog-convert against `cat` copying its table.
//
//   tessellog-bench [--converter PATH] [--records N] [--runs R] [--dir DIR]
//
// Generates a log of N 4-byte records (default 10 million), converts it with
// all columns R times (default 5), copies the produced table with `cat` R
// times in between, and prints the medians, records/s, MB/s and the ratio
// (target: at most 1.6). Then measures the converter's peak memory
// (ru_maxrss) for a 1 MB and a 100 MB log (target: less than 1 MiB apart).
// Exits 1 when a target is missed.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct ChildResult {
  double seconds = 0;
  long max_rss_kib = 0;
  int status = -1;
};

// Runs `argv` with standard output into `stdout_path` (or /dev/null).
ChildResult RunChild(std::vector<std::string> argv, const std::string& stdout_path) {
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(stdout_path.empty() ? "/dev/null" : stdout_path.c_str(),
                           O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) ::_exit(127);
    ::dup2(out, 1);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ChildResult result;
  int wstatus = 0;
  struct rusage usage {};
  if (pid > 0 && ::wait4(pid, &wstatus, 0, &usage) == pid) {
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.max_rss_kib = usage.ru_maxrss;
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  }
  return result;
}

// A plausible log: steady position, mostly quiet shocks, slow temperature
// and light curves, some noise; never an end marker.
void WriteLog(const std::string& path, std::uint64_t records) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  std::vector<unsigned char> chunk;
  chunk.reserve(1 << 20);
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  for (std::uint64_t i = 0; i < records; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    const unsigned noise = static_cast<unsigned>(state >> 40);
    const unsigned shock = noise % 16 == 0 ? noise % 1024 : noise % 8;
    const unsigned pos = (i / 5000) % 64;
    const unsigned temp = 15 + (i / 720) % 20 + noise % 3;
    const unsigned lum = (i / 3600) % 2 == 0 ? 40 + noise % 200 : 0;
    chunk.push_back(static_cast<unsigned char>(((shock >> 8) << 6) | pos));
    chunk.push_back(static_cast<unsigned char>(shock & 255));
    chunk.push_back(static_cast<unsigned char>(temp));
    chunk.push_back(static_cast<unsigned char>(lum));
    if (chunk.size() >= (1 << 20)) {
      file.write(reinterpret_cast<const char*>(chunk.data()), static_cast<long>(chunk.size()));
      chunk.clear();
    }
  }
  file.write(reinterpret_cast<const char*>(chunk.data()), static_cast<long>(chunk.size()));
}

std::string List(const std::vector<double>& values) {
  std::string text;
  for (double v : values) text += (text.empty() ? "" : " ") + std::to_string(v).substr(0, 5);
  return text;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::vector<std::string> ConvertArgs(const std::string& converter, const std::string& log,
                                     const std::string& table) {
  return {converter, "--quiet",       "--columns", "date,time,seconds,pos,temp,shocks,lum,trans",
          "--start", "28.2 23:00:00", "-o",        table,
          log};
}

}  // namespace

int main(int argc, char** argv) {
  std::string converter = TESSELLOG_CONVERT_PATH;
  std::uint64_t records = 10'000'000;
  int runs = 5;
  std::string base = std::filesystem::temp_directory_path().string();
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--converter") {
      converter = argv[i + 1];
    } else if (name == "--records") {
      records = std::strtoull(argv[i + 1], nullptr, 10);
    } else if (name == "--runs") {
      runs = std::max(1, std::atoi(argv[i + 1]));
    } else if (name == "--dir") {
      base = argv[i + 1];
    } else {
      std::fprintf(stderr, "unknown option %s\n", name.c_str());
      return 2;
    }
  }
  std::string dir_template = base + "/tessellog-bench-XXXXXX";
  if (::mkdtemp(dir_template.data()) == nullptr) {
    std::perror("mkdtemp");
    return 2;
  }
  const std::filesystem::path dir = dir_template;
  const std::string log = (dir / "log.bin").string();
  const std::string table = (dir / "log.txt").string();
  const std::string copy = (dir / "copy.txt").string();

  std::printf("log: %llu records of 4 bytes in %s\n", static_cast<unsigned long long>(records),
              dir.c_str());
  WriteLog(log, records);
  // A first conversion warms the page cache; its table is what cat copies.
  if (RunChild(ConvertArgs(converter, log, table), "").status != 0) {
    std::fprintf(stderr, "conversion failed: %s\n", converter.c_str());
    return 2;
  }
  RunChild({"cat", table}, copy);

  std::vector<double> convert_times, cat_times;
  // Alternating, each from a clean page cache: the write-back of the run
  // before is not charged to the next one.
  for (int run = 0; run < runs; ++run) {
    ::sync();
    convert_times.push_back(RunChild(ConvertArgs(converter, log, table), "").seconds);
    ::sync();
    cat_times.push_back(RunChild({"cat", table}, copy).seconds);
  }
  const double convert_s = Median(convert_times);
  const double cat_s = Median(cat_times);
  const double log_mb = static_cast<double>(std::filesystem::file_size(log)) / 1e6;
  const double table_mb = static_cast<double>(std::filesystem::file_size(table)) / 1e6;
  const double ratio = convert_s / cat_s;
  std::printf("convert: median %.3f s of %d: %.1f M records/s, log %.0f MB/s, table %.0f MB/s\n",
              convert_s, runs, static_cast<double>(records) / convert_s / 1e6, log_mb / convert_s,
              table_mb / convert_s);
  std::printf("cat:     median %.3f s of %d copying the %.0f MB table: %.0f MB/s\n", cat_s, runs,
              table_mb, table_mb / cat_s);
  std::printf("runs (s): convert %s; cat %s\n", List(convert_times).c_str(),
              List(cat_times).c_str());
  std::printf("ratio convert / cat: %.2f (target <= 1.6): %s\n", ratio,
              ratio <= 1.6 ? "met" : "MISSED");
  std::filesystem::remove(copy);

  // Peak memory for a small and a large log, each converted once.
  long rss[2] = {0, 0};
  const std::uint64_t sizes[2] = {1'000'000 / 4, 100'000'000 / 4};
  for (int i = 0; i < 2; ++i) {
    WriteLog(log, sizes[i]);
    rss[i] = RunChild(ConvertArgs(converter, log, table), "").max_rss_kib;
    std::filesystem::remove(table);
  }
  const long difference = rss[1] - rss[0];
  std::printf(
      "peak memory: 1 MB log %ld KiB, 100 MB log %ld KiB, difference %ld KiB "
      "(target < 1024): %s\n",
      rss[0], rss[1], difference, std::labs(difference) < 1024 ? "met" : "MISSED");

  std::filesystem::remove_all(dir);
  return ratio <= 1.6 && std::labs(difference) < 1024 ? 0 : 1;
}
