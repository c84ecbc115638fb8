// Speed and memory of tessellog-convert, each speed as a ratio to `cat`
// copying the same table in the same run.
//
//   tessellog-bench [--converter PATH] [--baseline PATH] [--records N] [--rounds R]
//                   [--dir DIR] [--logs N] [--case NAME]...
//
// What it does and prints is explained by the program itself (see
// PrintMethod). Exits 0 when every goal is met, 1 when one is missed, 2 when
// the measurement could not be made.
#include <fcntl.h>
#include <sched.h>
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

#include "engine/log_record.h"

namespace {

// On a failed fork or wait every number stays 0 and `ok` false. A child that ran but was killed or
// exited nonzero has its figures filled in with `ok` still false, so callers must test `ok` before
// using a time.
struct ChildResult {
  double seconds = 0;
  double cpu_seconds = 0;  // user and system time of the child
  long max_rss_kib = 0;
  bool ok = false;
};

// Runs `argv` with standard output into `stdout_path` (or /dev/null) and
// measures it alone: wall time from fork to exit, and its peak memory.
// With `cpu` at 0 or more, the child runs on that processor alone.
ChildResult RunChild(std::vector<std::string> argv, const std::string& stdout_path, int cpu = -1) {
  // execvp wants mutable, null-terminated pointers. They point into the by-value copy `argv`,
  // which must not change until the child has called exec. Building the array before the fork
  // leaves the child little to do.
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  // Taken before the fork, so the time to create the process and load its program counts for both
  // sides of a comparison.
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(stdout_path.empty() ? "/dev/null" : stdout_path.c_str(),
                           O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Exit code 127 reaches the parent as `ok` false. _exit, unlike exit, does not flush the stdio
    // buffers inherited from the parent, whose pending text would otherwise be printed twice.
    if (out < 0) ::_exit(127);
    ::dup2(out, 1);
    // Pinned in the child before exec: the mask survives exec and passes to threads the program
    // starts, while the bench itself stays unpinned.
    if (cpu >= 0) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      if (::sched_setaffinity(0, sizeof one, &one) != 0) ::_exit(127);
    }
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ChildResult result;
  int wstatus = 0;
  struct rusage usage {};
  // wait4 reports the usage of this one child. getrusage with RUSAGE_CHILDREN would give the
  // largest peak of all children so far, and a big early run would hide later ones.
  if (pid > 0 && ::wait4(pid, &wstatus, 0, &usage) == pid) {
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.max_rss_kib = usage.ru_maxrss;
    // Whole seconds and microseconds are summed apart: 1.6 s user and 0.7 s system give 1 +
    // 1,300,000 / 1e6 = 2.3 s. With several threads this can exceed the wall time.
    result.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    result.ok = WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;
  }
  return result;
}

// A plausible log: steady position, mostly quiet shocks, slow temperature
// and light curves, some noise; never an end marker. 5-byte records carry
// the temperature in 1/128 steps.
void WriteLog(const std::string& path, std::uint64_t records, int record_size) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  std::vector<unsigned char> chunk;
  chunk.reserve(1 << 20);
  // The fixed seed makes the log the same on every call with equal arguments, so runs can be
  // compared. It must not be 0, since the xorshift steps below would then yield 0 forever.
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  for (std::uint64_t i = 0; i < records; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    const unsigned noise = static_cast<unsigned>(state >> 40);
    // About one record in 16 gets a strong shock, a multiple of 16 up to 1008; the rest get 0 to
    // 7. Noise 2064 is divisible by 16 and gives 2064 % 1024 = 16, while noise 13 gives 5.
    const unsigned shock = noise % 16 == 0 ? noise % 1024 : noise % 8;
    const unsigned pos = (i / 5000) % 64;
    // Stays within 15 to 36: the base moves up one step every 720 records, starts over after 20
    // steps, and noise adds 0 to 2.
    const unsigned temp = 15 + static_cast<unsigned>((i / 720) % 20) + noise % 3;
    // Blocks of 3600 records alternate between light (40 to 239, which fits the 8-bit field) and
    // dark (0).
    const unsigned lum = (i / 3600) % 2 == 0 ? 40 + noise % 200 : 0;
    // The fraction comes from higher noise bits than the low ones used above. A temp of 20 becomes
    // 2560 to 2687, and the largest value, 36 * 128 + 127 = 4735, fits 16 bits.
    const unsigned temp_value = record_size == 5 ? temp * 128 + (noise >> 8) % 128 : temp;
    const tessellog::LogRecord record{
        static_cast<std::uint8_t>(pos), static_cast<std::uint16_t>(shock),
        static_cast<std::uint16_t>(temp_value), static_cast<std::uint8_t>(lum)};
    const std::size_t at = chunk.size();
    // Grow first, then take the address of the new slot: resize may move the buffer. With 5-byte
    // records it does so once, as the chunk is flushed at 1,048,580 bytes, 4 past the reserved
    // size.
    chunk.resize(at + static_cast<std::size_t>(record_size));
    tessellog::EncodeRecord(record, static_cast<std::size_t>(record_size), &chunk[at]);
    if (chunk.size() >= (1 << 20)) {
      file.write(reinterpret_cast<const char*>(chunk.data()), static_cast<long>(chunk.size()));
      chunk.clear();
    }
  }
  // Writes the last, partly filled chunk; with 0 records the file is left empty.
  file.write(reinterpret_cast<const char*>(chunk.data()), static_cast<long>(chunk.size()));
}

// Takes a copy because it sorts, and callers still list their values in round order afterwards.
// Needs at least one value, which holds as main keeps `rounds` at 1 or more. {3, 1, 2} gives 2;
// {4, 1, 3, 2} gives 2.5.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string List(const std::vector<double>& values, const char* format) {
  std::string text;
  char item[32];
  for (double v : values) {
    std::snprintf(item, sizeof item, format, v);
    text += (text.empty() ? "" : " ") + std::string(item);
  }
  return text;
}

// Returns -1 when the system gives no load figure.
double LoadAverage() {
  double load = 0;
  return ::getloadavg(&load, 1) == 1 ? load : -1;
}

struct Case {
  const char* name;
  const char* description;
  int record_size;
  const char* columns;
  double goal;  // the largest median ratio to cat that meets the goal
  // Both sides on one processor: against the --baseline converter when one
  // is given (with `goal` as the largest ratio to it), else against cat.
  bool single_cpu = false;
};

constexpr const char* kAllColumns = "date,time,seconds,pos,temp,shocks,lum,trans";
// The order matters: RunWorkbook takes entry 1 for its 5-byte records and main's memory check
// takes entry 0 for its 4-byte ones. The names are what --case matches; "batch" and "workbook" are
// handled apart from this table.
constexpr Case kCases[] = {
    {"all4", "all columns, 4-byte records", 4, kAllColumns, 1.15},
    {"all5", "all columns, 5-byte records (16-bit temperature)", 5, kAllColumns, 1.15},
    {"temp", "temperature column only, 4-byte records", 4, "temp", 1.5},
    {"single", "all columns, 4-byte records, both sides on one processor", 4, kAllColumns, 1.05,
     true},
};

// The first processor this program may run on.
int FirstCpu() {
  // Asks for the allowed set rather than assuming processor 0, which a container or taskset may
  // exclude; pinning to it would then make the child exit with 127.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) return cpu;
  }
  return 0;
}

// Serves the converter under test and the baseline alike, so both get the same options and differ
// only in program and output file.
std::vector<std::string> ConvertArgs(const std::string& converter, const Case& c,
                                     const std::string& log, const std::string& table) {
  std::vector<std::string> args = {converter, "--quiet", "--columns",
                                   c.columns, "--start", "28.2 23:00:00"};
  // The converter's own default is 16-bit: a 4-byte log must say so.
  args.push_back(c.record_size == 5 ? "--16bit-temp" : "--8bit-temp");
  args.insert(args.end(), {"-o", table, log});
  return args;
}

void PrintMethod(const std::string& converter, const std::string& baseline, std::uint64_t records,
                 int rounds, const std::string& dir) {
  // The arguments follow the order of the text, not of the parameters: converter, folder, records,
  // rounds, then a space and the baseline, both empty when none was given.
  std::printf(
      "tessellog-bench: the converter's speed as a ratio to cat copying the same table.\n"
      "  converter: %s\n"
      "  folder:    %s\n"
      "Method: for each case a log of %llu records is made and converted once (that\n"
      "table is what cat copies). Then %d rounds, each timing both sides once: the\n"
      "converter writing the table, and cat copying it (wall time, fork to exit).\n"
      "Every timed run writes a fresh file: the file it writes is removed and `sync`\n"
      "flushes all pending writes before it starts, so that no run pays for\n"
      "truncating or writing back the one before. The two sides alternate which goes\n"
      "first, so a change in machine load falls on both. ratio = converter / cat in\n"
      "the same round; the goal is met when the median ratio is at or below it. The\n"
      "spread (lowest-highest ratio) shows how noisy the machine was.\n"
      "Memory: the converter's own peak resident size (ru_maxrss of its process),\n"
      "which must not grow with the log.\n"
      "The single case pins both sides to one processor (where a writer thread\n"
      "cannot help) and compares with the --baseline converter%s%s, else with cat.\n"
      "The batch case converts many small logs in one call (fresh tables each\n"
      "round) and gives the time per log.\n\n",
      converter.c_str(), dir.c_str(), static_cast<unsigned long long>(records), rounds,
      baseline.empty() ? "" : " ", baseline.c_str());
}

// `ran` separates a failed measurement (exit code 2) from a missed goal (exit code 1).
struct CaseResult {
  bool ran = false;
  bool met = false;
  double median_ratio = 0;
};

CaseResult RunCase(const Case& c, const std::string& converter, const std::string& baseline,
                   std::uint64_t records, int rounds, const std::filesystem::path& dir) {
  CaseResult result;
  const std::string log = (dir / "log.bin").string();
  const std::string source = (dir / "source.txt").string();
  const std::string table = (dir / "table.txt").string();
  const std::string copy = (dir / "copy.txt").string();
  WriteLog(log, records, c.record_size);
  std::filesystem::remove(source);
  // This untimed conversion yields the table that cat reads in each round and whose size the timed
  // tables are checked against.
  if (!RunChild(ConvertArgs(converter, c, log, source), "").ok) {
    std::fprintf(stderr, "conversion failed: %s\n", converter.c_str());
    return result;
  }
  std::vector<double> convert_times, cat_times, ratios;
  long peak_kib = 0;
  const int cpu = c.single_cpu ? FirstCpu() : -1;
  const bool against_baseline = c.single_cpu && !baseline.empty();
  const char* other = against_baseline ? "baseline" : "cat";
  // Both lambdas clear their own output and sync before the clock in RunChild starts. Removing a
  // file that does not exist is no error, so the first round needs no special case.
  const auto timed_convert = [&] {
    std::filesystem::remove(table);
    ::sync();
    const ChildResult r = RunChild(ConvertArgs(converter, c, log, table), "", cpu);
    // Only the converter under test counts here, not cat, the baseline or the untimed conversion.
    peak_kib = std::max(peak_kib, r.max_rss_kib);
    return r;
  };
  const auto timed_cat = [&] {
    std::filesystem::remove(copy);
    ::sync();
    if (against_baseline) return RunChild(ConvertArgs(baseline, c, log, copy), "", cpu);
    // cat writes to standard output, so `copy` is passed as the place for it. The baseline above
    // writes its own -o file and its standard output is discarded.
    return RunChild({"cat", source}, copy, cpu);
  };
  for (int round = 0; round < rounds; ++round) {
    ChildResult converted, copied;
    if (round % 2 == 0) {
      converted = timed_convert();
      copied = timed_cat();
    } else {
      copied = timed_cat();
      converted = timed_convert();
    }
    // One failed run drops the whole case with `ran` still false, since a median over fewer rounds
    // would not be comparable.
    if (!converted.ok || !copied.ok) {
      std::fprintf(stderr, "a timed run failed\n");
      return result;
    }
    convert_times.push_back(converted.seconds);
    cat_times.push_back(copied.seconds);
    // Dividing within the round pairs runs made under similar load: 0.90 s against 0.80 s gives
    // 1.125. The verdict uses the median of these ratios, not the ratio of the two medians.
    ratios.push_back(converted.seconds / copied.seconds);
  }
  const double log_mb = static_cast<double>(std::filesystem::file_size(log)) / 1e6;
  const double table_mb = static_cast<double>(std::filesystem::file_size(source)) / 1e6;
  // Looks at the last round's files and at sizes only, not contents. A difference adds a note to
  // the output and leaves the verdict alone.
  const bool same = std::filesystem::file_size(table) == std::filesystem::file_size(source) &&
                    std::filesystem::file_size(copy) == std::filesystem::file_size(source);
  result.ran = true;
  result.median_ratio = Median(ratios);
  result.met = result.median_ratio <= c.goal;
  // These are iterators into `ratios`, which must stay unchanged until they are printed.
  const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
  std::printf("%s (--case %s): log %.0f MB, table %.0f MB%s\n", c.description, c.name, log_mb,
              table_mb, same ? "" : " (the timed tables differ in size!)");
  std::printf("  converter  median %.3f s  (%.0f M records/s, table %.0f MB/s)  runs: %s\n",
              Median(convert_times), static_cast<double>(records) / Median(convert_times) / 1e6,
              table_mb / Median(convert_times), List(convert_times, "%.3f").c_str());
  std::printf("  %-10s median %.3f s  (table %.0f MB/s)  runs: %s\n", other, Median(cat_times),
              table_mb / Median(cat_times), List(cat_times, "%.3f").c_str());
  std::printf("  ratio      median %.2f, spread %.2f-%.2f  per round: %s\n", result.median_ratio,
              *low, *high, List(ratios, "%.2f").c_str());
  // The goal of such a case is a ratio to the baseline. Without one, the ratio to cat is shown for
  // information and the case counts as met.
  if (c.single_cpu && !against_baseline) {
    result.met = true;
    std::printf("  goal       none without --baseline;  converter peak memory %ld KiB\n\n",
                peak_kib);
  } else {
    std::printf("  goal       ratio to %s <= %.2f: %s;  converter peak memory %ld KiB\n\n", other,
                c.goal, result.met ? "met" : "MISSED", peak_kib);
  }
  std::filesystem::remove(table);
  std::filesystem::remove(copy);
  std::filesystem::remove(source);
  return result;
}

// Many small logs in one call (--case batch): the time per log, which must
// not grow with their number. Returns whether the goal was met.
bool RunBatch(const std::string& converter, std::uint64_t logs, int rounds,
              const std::filesystem::path& dir) {
  constexpr double kGoalMs = 1.0;
  const std::filesystem::path folder = dir / "batch";
  std::filesystem::create_directories(folder);
  // Without -o each table lands beside its log with the extension .txt, which the clean-up in the
  // rounds relies on. No temperature option is needed, as 5-byte logs match the converter's 16-bit
  // default.
  std::vector<std::string> args = {converter, "--quiet", "--start", "28.2 23:00:00"};
  for (std::uint64_t i = 0; i < logs; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "l%06llu.bin", static_cast<unsigned long long>(i));
    args.push_back((folder / name).string());
    WriteLog(args.back(), 10, 5);  // 50 bytes
  }
  std::vector<double> per_log_ms;
  long peak_kib = 0;
  for (int round = 0; round < rounds; ++round) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() == ".txt") std::filesystem::remove(entry.path());
    }
    ::sync();
    const ChildResult r = RunChild(args, "");
    if (!r.ok) {
      std::fprintf(stderr, "batch conversion failed\n");
      return false;
    }
    // Start-up is shared among all logs: 10,000 logs in 4 s give 0.4 ms each. main keeps `logs` at
    // 1 or more, so this never divides by zero.
    per_log_ms.push_back(r.seconds * 1000 / static_cast<double>(logs));
    peak_kib = std::max(peak_kib, r.max_rss_kib);
  }
  const double median = Median(per_log_ms);
  const auto [low, high] = std::minmax_element(per_log_ms.begin(), per_log_ms.end());
  const bool met = median <= kGoalMs;
  std::printf(
      "batch (--case batch): %llu logs of 50 bytes in one call\n"
      "  per log    median %.3f ms, spread %.3f-%.3f  runs: %s\n"
      "  goal       at most %.1f ms per log: %s;  converter peak memory %ld KiB\n\n",
      static_cast<unsigned long long>(logs), median, *low, *high, List(per_log_ms, "%.3f").c_str(),
      kGoalMs, met ? "met" : "MISSED", peak_kib);
  std::filesystem::remove_all(folder);
  return met;
}

// The workbook (--case workbook, not run by default: it takes minutes): the
// cells written per second, compression included, for a log of all columns,
// and the peak memory for a 1 MB and a 100 MB log. Returns whether both
// goals were met.
bool RunWorkbook(const std::string& converter, std::uint64_t records, int rounds,
                 const std::filesystem::path& dir) {
  const Case& c = kCases[1];  // all columns, 5-byte records: 6 cells a row
  const std::string log = (dir / "log.bin").string();
  // ConvertArgs adds no option for the format, so the .xlsx name alone asks for a workbook.
  const std::string book = (dir / "table.xlsx").string();
  WriteLog(log, records, c.record_size);
  std::vector<double> times, cpu_times;
  long peak_kib = 0;
  for (int round = 0; round < rounds; ++round) {
    std::filesystem::remove(book);
    ::sync();
    const ChildResult r = RunChild(ConvertArgs(converter, c, log, book), "");
    if (!r.ok) {
      std::fprintf(stderr, "workbook conversion failed\n");
      return false;
    }
    times.push_back(r.seconds);
    cpu_times.push_back(r.cpu_seconds);
    peak_kib = std::max(peak_kib, r.max_rss_kib);
  }
  const double cells = static_cast<double>(records) * 6;
  // In millions of cells per second of wall time: 1,000,000 records make 6 M cells, and a median
  // of 4 s gives 1.5, which meets the goal. The CPU rate below is only printed.
  const double rate = cells / Median(times) / 1e6;
  const double cpu_rate = cells / Median(cpu_times) / 1e6;
  const bool fast = rate >= 1.0;
  std::printf(
      "workbook (--case workbook): %llu rows of 6 cells, log %.0f MB, workbook %.0f MB\n"
      "  converter  median %.3f s  (%.2f M cells/s)  runs: %s\n"
      "  its CPU    median %.3f s  (%.2f M cells/s; what a quiet machine would approach)\n"
      "  goal       at least 1 M cells/s (aim: 2): %s;  peak memory %ld KiB\n",
      static_cast<unsigned long long>(records),
      static_cast<double>(std::filesystem::file_size(log)) / 1e6,
      static_cast<double>(std::filesystem::file_size(book)) / 1e6, Median(times), rate,
      List(times, "%.3f").c_str(), Median(cpu_times), cpu_rate, fast ? "met" : "MISSED", peak_kib);
  long rss[2] = {0, 0};
  // 200,000 and 20,000,000 records of 5 bytes, whatever --records says.
  const std::uint64_t sizes[2] = {1'000'000 / 5, 100'000'000 / 5};
  for (int i = 0; i < 2; ++i) {
    WriteLog(log, sizes[i], 5);
    rss[i] = RunChild(ConvertArgs(converter, c, log, book), "").max_rss_kib;
    std::filesystem::remove(book);
  }
  const long difference = rss[1] - rss[0];
  const bool flat = std::labs(difference) < 1024;
  std::printf(
      "  memory: workbook peak for a 1 MB log %ld KiB, for a 100 MB log %ld KiB;\n"
      "  difference %ld KiB (goal: flat, less than 1024 KiB apart): %s\n\n",
      rss[0], rss[1], difference, flat ? "met" : "MISSED");
  return fast && flat;
}

}  // namespace

int main(int argc, char** argv) {
  std::string converter = TESSELLOG_CONVERT_PATH;
  std::string baseline;
  std::uint64_t logs = 10'000;
  std::uint64_t records = 10'000'000;
  // The workbook case has a smaller default of its own, so it must know whether the count in
  // `records` was asked for.
  bool records_given = false;
  int rounds = 7;
  std::string base = std::filesystem::temp_directory_path().string();
  std::vector<std::string> chosen;
  // Options are read as name and value pairs. A lone last argument is never reached here and is
  // caught by the check after the loop: with argc at 4 the loop handles arguments 1 and 2, and
  // argument 3 is reported.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--converter") {
      converter = argv[i + 1];
    } else if (name == "--baseline") {
      baseline = argv[i + 1];
    } else if (name == "--logs") {
      logs = std::max<std::uint64_t>(1, std::strtoull(argv[i + 1], nullptr, 10));
    } else if (name == "--records") {
      records = std::strtoull(argv[i + 1], nullptr, 10);
      records_given = true;
    } else if (name == "--rounds") {
      // At least one round, also when the text is not a number, so that the medians have a value
      // to work on.
      rounds = std::max(1, std::atoi(argv[i + 1]));
    } else if (name == "--dir") {
      base = argv[i + 1];
    } else if (name == "--case") {
      chosen.push_back(argv[i + 1]);
    } else {
      std::fprintf(stderr, "unknown option %s\n", name.c_str());
      return 2;
    }
  }
  if (argc % 2 == 0) {
    std::fprintf(stderr, "option %s lacks its value\n", argv[argc - 1]);
    return 2;
  }
  // mkdtemp replaces the X's in place, so the string must be writable, and `dir` may be taken from
  // it only afterwards.
  std::string dir_template = base + "/tessellog-bench-XXXXXX";
  if (::mkdtemp(dir_template.data()) == nullptr) {
    std::perror("mkdtemp");
    return 2;
  }
  const std::filesystem::path dir = dir_template;
  PrintMethod(converter, baseline, records, rounds, dir.string());
  std::printf("load average (1 min) at start: %.2f on %ld cores\n\n", LoadAverage(),
              ::sysconf(_SC_NPROCESSORS_ONLN));

  bool all_met = true;
  bool all_ran = true;
  // An empty choice never contains the name, so this case runs only on request.
  if (std::find(chosen.begin(), chosen.end(), "workbook") != chosen.end()) {
    all_met = RunWorkbook(converter, records_given ? records : 1'000'000, rounds, dir);
    // Alone, it ends the program here and skips the memory check below, which otherwise runs
    // whichever cases are chosen.
    if (chosen.size() == 1) {
      std::filesystem::remove_all(dir);
      return all_met ? 0 : 1;
    }
  }
  const auto is_chosen = [&](const char* name) {
    return chosen.empty() || std::find(chosen.begin(), chosen.end(), name) != chosen.end();
  };
  for (const Case& c : kCases) {
    if (!is_chosen(c.name)) continue;
    const CaseResult r = RunCase(c, converter, baseline, records, rounds, dir);
    all_ran = all_ran && r.ran;
    all_met = all_met && r.met;
  }
  // The call stands left of && on purpose: the other way round, an earlier missed goal would keep
  // the batch from running.
  if (is_chosen("batch")) all_met = RunBatch(converter, logs, rounds, dir) && all_met;

  // Peak memory for a small and a large log, each converted once.
  const std::string log = (dir / "log.bin").string();
  const std::string table = (dir / "table.txt").string();
  long rss[2] = {0, 0};
  const std::uint64_t sizes[2] = {1'000'000 / 4, 100'000'000 / 4};
  for (int i = 0; i < 2; ++i) {
    WriteLog(log, sizes[i], 4);
    // Entry 0 is a 4-byte case, so its --8bit-temp option matches the logs written here.
    rss[i] = RunChild(ConvertArgs(converter, kCases[0], log, table), "").max_rss_kib;
    std::filesystem::remove(table);
  }
  const long difference = rss[1] - rss[0];
  const bool flat = std::labs(difference) < 1024;
  std::printf(
      "memory: converter peak for a 1 MB log %ld KiB, for a 100 MB log %ld KiB;\n"
      "  difference %ld KiB (goal: flat, less than 1024 KiB apart): %s\n",
      rss[0], rss[1], difference, flat ? "met" : "MISSED");
  std::printf(
      "load average (1 min) at end: %.2f on %ld cores; with other work running the ratios\n"
      "  and their spread grow, so figures for the goals come from a quiet machine\n",
      LoadAverage(), ::sysconf(_SC_NPROCESSORS_ONLN));

  std::filesystem::remove_all(dir);
  // Tested first, because a case that could not run also leaves `all_met` false and would
  // otherwise pass for a missed goal.
  if (!all_ran) return 2;
  return all_met && flat ? 0 : 1;
}
