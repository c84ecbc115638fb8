/*
 * Drives a progress reporter with a clock that stands still until a test moves it, and compares
 * everything it wrote, byte for byte. Harness supplies the output, the clock and the wording of
 * error causes as callbacks, so the intervals are checked without waiting. A test calls the
 * reporter, moves the time on between calls and then looks at the collected text and the failure
 * mark. The last test needs no reporter: it checks how a cause is added to a finished message.
 */
#include <gtest/gtest.h>

#include "cli/progress.h"

namespace tessellog::cli {
namespace {

using namespace std::chrono_literals;
using Mode = ProgressReporter::Mode;

// The callbacks hold this object's address, so a Harness has to stay where it was built: a copy's
// reporter would go on writing into the first one.
struct Harness {
  explicit Harness(Mode mode)
      : reporter(
            "trip.bin", mode, [this](std::string_view s) { written += s; },
            [this] {
              ++clock_reads;
              return std::chrono::steady_clock::time_point(now);
            },
            [](int error_number, bool creating) {
              // The number and the flag both go into the text, so the expected output shows what
              // the reporter passed on.
              return "cause " + std::to_string(error_number) + (creating ? " creating" : "");
            }) {}
  std::chrono::steady_clock::duration now{};
  std::string written;
  int clock_reads = 0;
  // Declared last, so that the members its callbacks use are initialised before it and outlive it.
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
  // "B" comes 50 ms after "A" and is dropped, not kept for later; "C" comes at 110 ms and is
  // written. "\x1b[K" erases what a longer text left behind, and Finish() leaves the line empty.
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
  // "B" is due at 1100 ms. "C" comes only 500 ms after it, and Finish() does not make up for it.
  EXPECT_EQ(h.written, "trip.bin: B\n");
}

TEST(Progress, ErrorsClearTheLineAndMarkFailure) {
  Harness h(Mode::kTerminal);
  h.reporter.ShowStatus("Ein Fehler ist aufgetreten.");
  h.reporter.ShowError("Logdatei kann nicht geöffnet werden!");
  h.reporter.Finish();
  // The status is erased before the error is written. Finish() then adds nothing, as no status
  // line is left to clear.
  EXPECT_EQ(h.written,
            "\rtrip.bin: Ein Fehler ist aufgetreten.\x1b[K\r\x1b[K"
            "tessellog-convert: trip.bin: Logdatei kann nicht geöffnet werden!\n");
  EXPECT_TRUE(h.reporter.Failed());

  // Quiet drops status and progress but not failures. ReportFailure() ends the engine's text with
  // a full stop; the text given to ShowError() above brought its own mark.
  Harness quiet(Mode::kQuiet);
  quiet.reporter.ShowStatus("Auswertung läuft... (Zeile 100)");
  quiet.reporter.ShowProgress(200);
  quiet.reporter.ReportFailure("Lesen nach Dateiende (EOF)");
  quiet.reporter.Finish();
  EXPECT_EQ(quiet.written, "tessellog-convert: trip.bin: Lesen nach Dateiende (EOF).\n");
  EXPECT_TRUE(quiet.reporter.Failed());
}

TEST(Progress, CounterTextsFollowTheSameIntervals) {
  Harness h(Mode::kTerminal);
  h.reporter.ShowProgress(100);
  h.now += 50ms;
  h.reporter.ShowProgress(200);  // too soon
  h.now += 60ms;
  h.reporter.ShowProgress(300);
  EXPECT_EQ(h.written,
            "\rtrip.bin: Auswertung läuft... (Zeile 100)\x1b[K"
            "\rtrip.bin: Auswertung läuft... (Zeile 300)\x1b[K");

  // Quiet: not even the clock is read, let alone a text built.
  Harness quiet(Mode::kQuiet);
  // Taken after construction, so that a read made there would not count against the calls below.
  const int reads = quiet.clock_reads;
  for (std::uint64_t passes = 100; passes <= 100000; passes += 100) {
    quiet.reporter.ShowProgress(passes);
  }
  EXPECT_EQ(quiet.clock_reads, reads);
  EXPECT_EQ(quiet.written, "");
}

TEST(Progress, OpenErrorsNameTheirCause) {
  Harness h(Mode::kQuiet);
  // Number 0 stands for no known cause: the third message ends in "!" where the others name one.
  h.reporter.ShowOpenError(OpenFailure::kLog, 2);
  h.reporter.ShowOpenError(OpenFailure::kOutput, 13);
  h.reporter.ShowOpenError(OpenFailure::kOutput, 0);
  h.reporter.Note("Warnung: etwas");
  EXPECT_EQ(h.written,
            "tessellog-convert: trip.bin: Logdatei kann nicht geöffnet werden: cause 2\n"
            "tessellog-convert: trip.bin: Ausgabedatei kann nicht erstellt werden: cause 13 "
            "creating\n"
            "tessellog-convert: trip.bin: Ausgabedatei kann nicht erstellt werden!\n"
            "tessellog-convert: trip.bin: Warnung: etwas\n");
  EXPECT_TRUE(h.reporter.Failed());

  Harness note(Mode::kQuiet);
  note.reporter.Note("übersprungen");
  EXPECT_FALSE(note.reporter.Failed());
}

// The engine's bare "I/O-Fehler <n>" gets its cause where one is known; its
// other texts, and numbers without a known cause, stay as they are.
TEST(Progress, SystemErrorNumbersInMessagesNameTheirCause) {
#ifdef _WIN32
  const int full = 112, device = 23, unknown = 1234;  // ERROR_DISK_FULL, ERROR_CRC
#else
  const int full = 28, device = 5, unknown = 1234;  // ENOSPC, EIO
#endif
  const std::string n_full = std::to_string(full), n_device = std::to_string(device);
  struct Case {
    std::string message;
    int error_number;
    std::string shown;
  };
  // The last case pairs a known number with another text: the number alone must not add a cause.
  const Case cases[] = {
      {"I/O-Fehler " + n_full, full,
       "I/O-Fehler " + n_full + ": kein Platz mehr auf dem Datenträger"},
      {"I/O-Fehler " + n_device, device,
       "I/O-Fehler " + n_device + ": Lese- oder Schreibfehler des Datenträgers"},
      {"I/O-Fehler 1234", unknown, "I/O-Fehler 1234"},
      {"Lesen nach Dateiende (EOF)", 0, "Lesen nach Dateiende (EOF)"},
      {"Dateizugriff verweigert", full, "Dateizugriff verweigert"},
  };
  for (const Case& c : cases) EXPECT_EQ(WithCause(c.message, c.error_number), c.shown);
}

}  // namespace
}  // namespace tessellog::cli
