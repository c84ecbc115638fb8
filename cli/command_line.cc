#include "command_line.h"

#include <cstdint>
#include <string_view>

#include "file_names.h"

namespace tessellog::cli {
namespace {

using Action = CommandLine::Action;

constexpr std::string_view kColumnNames[] = {"date", "time",   "seconds", "pos",
                                             "temp", "shocks", "lum",     "trans"};

// A whole decimal number 0..65535: digits only, no sign, no blanks.
std::optional<std::uint16_t> ParseNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

// Takes a run of digits from the front of `text` as a number 0..65535.
std::optional<std::uint16_t> TakeNumber(std::string_view& text) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  const auto number = ParseNumber(text.substr(0, digits));
  text.remove_prefix(digits);
  return number;
}

bool TakeChar(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

// "DD.MM HH:MM:SS", each part 0..65535 with any number of digits, taken as
// it is; one or more blanks between date and time.
bool ParseStart(std::string_view text, ConvertSettings& s) {
  const auto day = TakeNumber(text);
  if (!day || !TakeChar(text, '.')) return false;
  const auto month = TakeNumber(text);
  if (!month || !TakeChar(text, ' ')) return false;
  while (TakeChar(text, ' ')) {
  }
  const auto hour = TakeNumber(text);
  if (!hour || !TakeChar(text, ':')) return false;
  const auto minute = TakeNumber(text);
  if (!minute || !TakeChar(text, ':')) return false;
  const auto second = TakeNumber(text);
  if (!second || !text.empty()) return false;
  s.StartDay = *day;
  s.StartMonth = *month;
  s.StartHour = *hour;
  s.StartMinute = *minute;
  s.StartSecond = *second;
  return true;
}

bool ParseColumns(std::string_view list, ConvertSettings& s) {
  bool* const flags[] = {&s.IncludeDate, &s.IncludeTime,   &s.IncludeSeconds, &s.IncludePos,
                         &s.IncludeTemp, &s.IncludeShocks, &s.IncludeLum,     &s.IncludeTrans};
  for (bool* flag : flags) *flag = false;
  if (list == "none") return true;
  for (;;) {
    const std::size_t comma = list.find(',');
    const std::string_view name = list.substr(0, comma);
    bool known = false;
    for (std::size_t i = 0; i < std::size(kColumnNames); ++i) {
      if (name == kColumnNames[i]) {
        *flags[i] = true;
        known = true;
      }
    }
    if (!known) return false;
    if (comma == std::string_view::npos) return true;
    list.remove_prefix(comma + 1);
  }
}

// Exactly one character: one well-formed UTF-8 sequence.
bool IsOneCharacter(std::string_view text) {
  if (text.empty()) return false;
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  if (lead < 0x80) {
    length = 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else {
    return false;
  }
  if (text.size() != length) return false;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return false;
  }
  return true;
}

struct KnownOption {
  std::string_view name;  // long name without "--"
  bool takes_value;
};

constexpr KnownOption kOptions[] = {
    {"output", true},          {"columns", true},           {"correct-lum", false},
    {"no-correct-lum", false}, {"16bit-temp", false},       {"reduce", true},
    {"max-shocks", true},      {"transport-delay", true},   {"transport-threshold", true},
    {"transport-max", true},   {"stretch-lum", true},       {"stretch-temp", true},
    {"start", true},           {"decimal-separator", true}, {"quiet", false},
    {"help", false},           {"version", false},
};

// Applies one option; returns false with `result.error` set when the value
// is malformed.
bool Apply(std::string_view name, const std::string& value, CommandLine& result) {
  ConvertSettings& s = result.settings;
  const std::string option = "--" + std::string(name);
  const auto bad_value = [&](const std::string& expected) {
    result.error = "invalid value '" + value + "' for " + option + ": expected " + expected;
    return false;
  };
  std::uint16_t* const numbers[] = {&s.ReduceData,         &s.MaxShocks,    &s.TransportDelay,
                                    &s.TransportThreshold, &s.TransportMax, &s.StretchLum,
                                    &s.StretchTemp};
  constexpr std::string_view kNumberNames[] = {
      "reduce",        "max-shocks",  "transport-delay", "transport-threshold",
      "transport-max", "stretch-lum", "stretch-temp"};
  for (std::size_t i = 0; i < std::size(kNumberNames); ++i) {
    if (name != kNumberNames[i]) continue;
    const auto number = ParseNumber(value);
    if (!number) return bad_value("a whole number from 0 to 65535");
    *numbers[i] = *number;
    return true;
  }
  if (name == "output") {
    if (value.empty()) return bad_value("a file name");
    result.output = value;
  } else if (name == "columns") {
    if (!ParseColumns(value, s)) {
      return bad_value(
          "a comma-separated list of date,time,seconds,pos,temp,shocks,lum,trans, "
          "or none");
    }
  } else if (name == "correct-lum") {
    s.CorrectLum = true;
  } else if (name == "no-correct-lum") {
    s.CorrectLum = false;
  } else if (name == "16bit-temp") {
    s.Use16BitTemp = true;
  } else if (name == "start") {
    if (!ParseStart(value, s)) {
      return bad_value("\"DD.MM HH:MM:SS\" with each number from 0 to 65535");
    }
  } else if (name == "decimal-separator") {
    if (!IsOneCharacter(value)) return bad_value("exactly one character");
    s.DecimalSeparator = value;
  } else if (name == "quiet") {
    result.quiet = true;
  } else if (name == "help") {
    result.action = Action::kHelp;
  } else if (name == "version") {
    result.action = Action::kVersion;
  }
  return true;
}

CommandLine UsageError(std::string message) {
  CommandLine result;
  result.action = Action::kUsageError;
  result.error = std::move(message);
  return result;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args, const StartTime& now) {
  CommandLine result;
  ConvertSettings& s = result.settings;
  s.StartMonth = static_cast<std::uint16_t>(now.month);
  s.StartDay = static_cast<std::uint16_t>(now.day);
  s.StartHour = static_cast<std::uint16_t>(now.hour);
  s.StartMinute = static_cast<std::uint16_t>(now.minute);
  s.StartSecond = static_cast<std::uint16_t>(now.second);

  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      result.logs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    std::string_view name;
    std::optional<std::string> value;
    if (arg[1] == '-') {
      name = std::string_view(arg).substr(2);
      const std::size_t equals = name.find('=');
      if (equals != std::string_view::npos) {
        value = std::string(name.substr(equals + 1));
        name = name.substr(0, equals);
      }
    } else if (arg.rfind("-o", 0) == 0) {
      name = "output";
      if (arg.size() > 2) value = arg.substr(2);
    } else if (arg == "-q") {
      name = "quiet";
    } else if (arg == "-h") {
      name = "help";
    } else {
      return UsageError("unknown option '" + arg + "'");
    }
    const KnownOption* known = nullptr;
    for (const KnownOption& candidate : kOptions) {
      if (candidate.name == name) known = &candidate;
    }
    if (known == nullptr) return UsageError("unknown option '" + arg + "'");
    const std::string shown = arg.substr(0, arg.find('='));
    if (known->takes_value && !value) {
      if (i + 1 >= args.size()) return UsageError("option '" + shown + "' needs a value");
      value = args[++i];
    } else if (!known->takes_value && value) {
      return UsageError("option '" + shown + "' takes no value");
    }
    if (!Apply(known->name, value.value_or(""), result)) return UsageError(result.error);
    if (result.action == Action::kHelp || result.action == Action::kVersion) return result;
  }
  if (result.logs.empty()) return UsageError("no LOGFILE given");
  if (result.output && result.logs.size() != 1) {
    return UsageError("option '--output' needs exactly one LOGFILE");
  }
  return result;
}

std::string OutputNameFor(const CommandLine& command_line, const std::string& log) {
  return command_line.output ? *command_line.output : WithTxtExtension(log);
}

std::string HelpText() {
  return R"(Usage: tessellog-convert [OPTIONS] LOGFILE...
Converts transport logger logs into tab-separated tables, one after another.

  -o, --output FILE            output name; only with one LOGFILE (default: the
                               LOGFILE's name with ".txt" as its extension)
      --columns LIST           comma-separated subset of date,time,seconds,pos,
                               temp,shocks,lum,trans, or none (default: all)
      --correct-lum            correct the luminance (default)
      --no-correct-lum         write luminance times the factor
      --16bit-temp             5-byte records with 16-bit temperatures
      --reduce N               use every N-th record (default 1)
      --max-shocks N           shocks above N are written as N (default 1023)
      --transport-delay N      minimum transport duration in seconds (default 60)
      --transport-threshold N  shock from which the logger is transported (default 1)
      --transport-max N        value written while transported (default 255)
      --stretch-lum N          luminance factor (default 1)
      --stretch-temp N         temperature factor (default 1)
      --start "DD.MM HH:MM:SS" date and time of the first record, taken as given
                               (default: now)
      --decimal-separator C    decimal separator of temperatures (default ",")
  -q, --quiet                  no progress on standard error
  -h, --help                   show this help
      --version                show the version

Each N is a whole number from 0 to 65535.
Exit status: 0 all converted, 1 a conversion failed, 2 invalid command line.
)";
}

}  // namespace tessellog::cli
