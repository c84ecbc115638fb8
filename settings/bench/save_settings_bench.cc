// How long one SaveSettings of the 28 values takes on the file backend: the
// start fields save on every leave, so a save must never hold the window
// up. Besides the mean, each run reports the median and the longest single
// save (counters median_ms and max_ms), since one slow save is what a user
// notices.
//
//   tessellog_settings_bench --benchmark_repetitions=30
//                            --benchmark_report_aggregates_only=true
//
// The file goes to a fresh folder under $TESSELLOG_BENCH_DIR, or under the
// system's temporary folder; pass a folder on the disk that matters.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "settings/key_store.h"
#include "settings/settings_store.h"
#include "test_support/window_stand_in.h"

namespace {

void BM_SaveSettingsToFile(benchmark::State& state) {
  const char* base = std::getenv("TESSELLOG_BENCH_DIR");
  const std::filesystem::path folder =
      std::filesystem::path(base != nullptr ? base : std::filesystem::temp_directory_path()) /
      ("tessellog-bench-" + std::to_string(::getpid()));
  auto store = tessellog::MakeFileKeyStore((folder / "brindlework/tessellog.reg").string());
  tessellog::testing::FakeSettingsView view;
  tessellog::SaveSettings(*store, view);  // the file exists, as on every save but the first
  int round = 0;
  std::vector<double> seconds;
  for (auto _ : state) {
    view.state.top = ++round;  // a real change every time
    const auto start = std::chrono::steady_clock::now();
    tessellog::SaveSettings(*store, view);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    seconds.push_back(took.count());
  }
  std::filesystem::remove_all(folder);
  if (seconds.empty()) return;
  std::sort(seconds.begin(), seconds.end());
  state.counters["median_ms"] = seconds[seconds.size() / 2] * 1e3;
  state.counters["max_ms"] = seconds.back() * 1e3;
  state.counters["saves"] = static_cast<double>(seconds.size());
}
BENCHMARK(BM_SaveSettingsToFile)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
