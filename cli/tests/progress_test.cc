#include <gtest/gtest.h>

#include "progress.h"

namespace tessellog::cli {
namespace {

using namespace std::chrono_literals;
using Mode = ProgressReporter::Mode;

struct Harness {
  explicit Harness(Mode mode)
      : reporter(
            "trip.bin", mode, [this](std::string_view s) { written += s; },
            [this] { return std::chrono::steady_clock::time_point(now); }) {}
  std::chrono::steady_clock::duration now{};
  std::string written;
  ProgressReporter reporter;
};

TEST(Progress, TerminalRewritesOneLineAtMostEvery100Ms) {
  Harness h(Mode::kTerminal);
  h.reporter.ShowStatus("A");
  h.now += 50ms;
  h.reporter.ShowStatus("B");  // too soon
  h.now += 60ms;
  h.reporter.ShowStatus("C");
  h.reporter.Finish();
  EXPECT_EQ(h.written, "\rtrip.bin: A\x1b[K\rtrip.bin: C\x1b[K\r\x1b[K");
  EXPECT_FALSE(h.reporter.Failed());
}

TEST(Progress, PlainLinesAtMostOncePerSecond) {
  Harness h(Mode::kLines);
  h.reporter.ShowStatus("A");  // a short run prints nothing
  h.now += 1100ms;
  h.reporter.ShowStatus("B");
  h.now += 500ms;
  h.reporter.ShowStatus("C");
  h.reporter.Finish();
  EXPECT_EQ(h.written, "trip.bin: B\n");
}

TEST(Progress, ErrorsClearTheLineAndMarkFailure) {
  Harness h(Mode::kTerminal);
  h.reporter.ShowStatus("Ein Fehler ist aufgetreten.");
  h.reporter.ShowError("Logdatei kann nicht geöffnet werden!");
  h.reporter.Finish();
  EXPECT_EQ(h.written,
            "\rtrip.bin: Ein Fehler ist aufgetreten.\x1b[K\r\x1b[K"
            "tessellog-convert: trip.bin: Logdatei kann nicht geöffnet werden!\n");
  EXPECT_TRUE(h.reporter.Failed());

  Harness quiet(Mode::kQuiet);
  quiet.reporter.ShowStatus("Auswertung läuft... (Zeile 100)");
  quiet.reporter.ReportFailure("Lesen nach Dateiende (EOF)");
  quiet.reporter.Finish();
  EXPECT_EQ(quiet.written, "tessellog-convert: trip.bin: Lesen nach Dateiende (EOF).\n");
  EXPECT_TRUE(quiet.reporter.Failed());
}

}  // namespace
}  // namespace tessellog::cli
