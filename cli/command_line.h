// The command line of tessellog-convert, parsed without side effects.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/convert_settings.h"

namespace tessellog::cli {

// A local date and time, for the start of the first record.
struct StartTime {
  int month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// The name that stands for standard input as a log and for standard output
// as the table.
inline constexpr std::string_view kStandardStream = "-";

struct CommandLine {
  enum class Action { kConvert, kHelp, kVersion, kUsageError };
  Action action = Action::kConvert;
  std::string error;  // for kUsageError: what was wrong, naming the option

  // --saved: the base is the window's stored settings instead of
  // DefaultSettings().
  bool saved = false;
  // The setting options in the order given; each changes its own values of
  // the base, so an explicit option always wins over --saved.
  std::vector<std::function<void(ConvertSettings&)>> overrides;

  std::vector<std::string> logs;
  std::optional<std::string> output;      // -o; kStandardStream for standard output
  std::optional<std::string> output_dir;  // --output-dir
  bool no_clobber = false;
  bool quiet = false;

  bool summary = false;             // --summary
  std::optional<std::string> plot;  // --plot: a name ending in .png or .svg
  struct Size {
    int width = 1200, height = 600;
  };
  std::optional<Size> plot_size;  // --plot-size
  bool no_table = false;          // --no-table: only the summary and the chart

  // The settings of every run but the two file names: `base` with the
  // options applied.
  ConvertSettings SettingsOver(ConvertSettings base) const;
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);

// One option of the converter. The parser and --help come from the table of
// all of them, Options(); the manual pages are checked against --help.
struct Option {
  std::string_view name;   // the long name, without "--"
  char short_name = 0;     // 0: none
  std::string_view value;  // the value's name in --help; empty: the option takes none
  // Takes the option's value (empty for an option without one) into the
  // command line: nothing when it was taken, else what the option expects
  // instead. Every option has one (a test checks it): an option without
  // would be taken and ignored.
  std::optional<std::string> (*apply)(const std::string& value, CommandLine& result) = nullptr;
  std::string_view help;  // its lines in --help, "\n" between them
  // The heading in --help of the group that this option begins, and any
  // lines under the heading before the first option; empty within a group.
  std::string_view heading = {};

  constexpr bool TakesValue() const { return !value.empty(); }
};

// Every option, in the order of --help.
std::span<const Option> Options();

// The base without --saved: the window as it stands once a log has been
// chosen in it (every column, 16-bit temperatures, the form's parameters),
// starting at `now`.
ConvertSettings DefaultSettings(const StartTime& now);

// Why `separator` (UTF-8) cannot separate the decimals of a temperature in
// the table, or nothing when it can: it must be one visible character that
// is no digit. Controls would break the table's rows and columns, a digit of
// any script would turn 1.25 into a different number, and invisible,
// combining, private or unassigned characters would hide the number's two
// parts (RefusedSeparatorCategory names them all).
std::optional<std::string> SeparatorProblem(std::string_view separator);

// Why the start date and time of `settings` is no date and time of a
// calendar, naming the value; nothing when it is one. No leap years: the
// log's clock has no year, February always 28 days.
std::optional<std::string> StartProblem(const ConvertSettings& settings);

// Whether this build draws PNG charts: they need Qt, which not every build
// has (the Windows one). SVG charts need nothing.
#ifdef TESSELLOG_PNG_CHARTS
inline constexpr bool kPngCharts = true;
#else
inline constexpr bool kPngCharts = false;
#endif

// True when `name` ends in ".svg" in any case; else a chart is a PNG.
bool IsSvgName(std::string_view name);

// The text of --help.
std::string HelpText();

}  // namespace tessellog::cli
