// How long one SaveSettings of the 28 values takes on the file backend: the
// start fields save on every leave, so it must stay well under 50 ms.
//
//   tessellog_settings_bench --benchmark_repetitions=30
//                            --benchmark_report_aggregates_only=true
//
// The file goes to a fresh folder under $TESSELLOG_BENCH_DIR, or under the
// system's temporary folder; pass a folder on the disk that matters.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../tests/test_support.h"
#include "key_store.h"
#include "settings_store.h"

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
  for (auto _ : state) {
    view.state.top = ++round;  // a real change every time
    tessellog::SaveSettings(*store, view);
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SaveSettingsToFile)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
