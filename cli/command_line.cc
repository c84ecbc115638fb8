/*
 * Turns the program's arguments into a CommandLine, driven by one table of options whose handlers
 * check a value and store it. Handlers for conversion settings change no settings themselves: they
 * append a change to `overrides`, and SettingsOver later applies these changes in order to the
 * base its caller picks. ParseCommandLine reads from left to right, stops at the first error or at
 * --help or --version, and checks how the options fit together only once all are read. A handler
 * returns just what it expected; Apply builds the full message around it.
 */
#include "cli/command_line.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "cli/chart.h"
#include "cli/separator_categories.h"
#include "cli/shown_name.h"
#include "common/utf8.h"

namespace tessellog::cli {
namespace {

using Action = CommandLine::Action;

// A name's position here is its index in Flags, and SetColumns reads f[0] to f[7] by number.
// Changing the order here alone would switch the wrong columns.
constexpr std::string_view kColumnNames[] = {"date", "time",   "seconds", "pos",
                                             "temp", "shocks", "lum",     "trans"};

// A whole decimal number from `low` to `high`: digits only, no sign, no
// blanks.
std::optional<std::uint16_t> ParseNumber(std::string_view text, std::uint32_t low = 0,
                                         std::uint32_t high = 65535) {
  // Without this test an empty text would skip the loop and count as 0.
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Tested after each digit, so with `high` at most 65535 the next multiplication cannot
    // overflow 32 bits, however long the text is, and the cast at the end loses nothing. "65536"
    // fails on its last digit.
    if (value > high) return std::nullopt;
  }
  if (value < low) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// Takes a run of digits from the front of `text` as a number 0..65535.
std::optional<std::uint16_t> TakeNumber(std::string_view& text) {
  // Without a digit in front the run is empty, which ParseNumber refuses. The digits are removed
  // from `text` even when the number is too large, so after a failure the callers give up instead
  // of reading on.
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  const auto number = ParseNumber(text.substr(0, digits));
  text.remove_prefix(digits);
  return number;
}

// True when `name` ends in `ending` (lower case ASCII) in any case.
bool HasEnding(std::string_view name, std::string_view ending) {
  if (name.size() < ending.size()) return false;
  name.remove_prefix(name.size() - ending.size());
  for (std::size_t i = 0; i < ending.size(); ++i) {
    // Only A to Z are folded, by the fixed distance of 32 in ASCII. The bytes of other UTF-8
    // characters stay as they are, and the locale plays no part.
    const char c = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] + 32) : name[i];
    if (c != ending[i]) return false;
  }
  return true;
}

// "U+200B": a code point as Unicode names it, with at least four digits.
std::string CodePointName(char32_t c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string digits;
  // The lowest digit comes first, so each one is put at the front. The second condition goes on
  // with zeros once `c` is used up: 0xAD gives D, A, 0, 0 and so "U+00AD".
  for (; c != 0 || digits.size() < 4; c >>= 4) digits.insert(digits.begin(), kHex[c & 15]);
  return "U+" + digits;
}

// On failure `text` is left as it was, so a caller can try another character next, as ParseSize
// does with 'x' and 'X'.
bool TakeChar(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

// The five numbers as typed. ParseStart checks only their form; SetStart has StartProblem check
// their ranges before it keeps them.
struct Start {
  std::uint16_t day, month, hour, minute, second;

  void To(ConvertSettings& s) const {
    s.StartDay = day;
    s.StartMonth = month;
    s.StartHour = hour;
    s.StartMinute = minute;
    s.StartSecond = second;
  }
};

// "DD.MM HH:MM:SS" with one or more blanks between date and time; the
// numbers may have leading zeros.
std::optional<Start> ParseStart(std::string_view text) {
  const auto day = TakeNumber(text);
  if (!day || !TakeChar(text, '.')) return std::nullopt;
  const auto month = TakeNumber(text);
  // This takes the one blank that is required; the loop after it swallows further ones.
  if (!month || !TakeChar(text, ' ')) return std::nullopt;
  while (TakeChar(text, ' ')) {
  }
  const auto hour = TakeNumber(text);
  if (!hour || !TakeChar(text, ':')) return std::nullopt;
  const auto minute = TakeNumber(text);
  if (!minute || !TakeChar(text, ':')) return std::nullopt;
  const auto second = TakeNumber(text);
  // Anything left behind the seconds, even a blank, refuses the whole value.
  if (!second || !text.empty()) return std::nullopt;
  return Start{*day, *month, *hour, *minute, *second};
}

// "1200x600": width and height of a chart in pixels.
std::optional<std::pair<int, int>> ParseSize(std::string_view text) {
  // Checks the form only, with each number up to 65535; the limits of a chart are left to
  // SetPlotSize.
  const auto width = TakeNumber(text);
  if (!width || !(TakeChar(text, 'x') || TakeChar(text, 'X'))) return std::nullopt;
  const auto height = TakeNumber(text);
  if (!height || !text.empty()) return std::nullopt;
  return std::pair<int, int>{*width, *height};
}

using Flags = std::array<bool, std::size(kColumnNames)>;

// All flags start as off, so the list is the whole choice and not an addition to the defaults. A
// repeated name does no harm. An empty list, or a stray comma as in "temp,", leaves an empty name,
// which matches no column and refuses the list. "none" counts only when it stands alone.
std::optional<Flags> ParseColumns(std::string_view list) {
  Flags flags{};
  if (list == "none") return flags;
  for (;;) {
    const std::size_t comma = list.find(',');
    // Without a comma the length is npos, and substr takes all that is left.
    const std::string_view name = list.substr(0, comma);
    bool known = false;
    for (std::size_t i = 0; i < std::size(kColumnNames); ++i) {
      if (name == kColumnNames[i]) {
        flags[i] = true;
        known = true;
      }
    }
    if (!known) return std::nullopt;
    if (comma == std::string_view::npos) return flags;
    list.remove_prefix(comma + 1);
  }
}

// Years of --iso-dates: four digits, and none before a logger could be.
constexpr std::uint32_t kFirstIsoYear = 1900, kLastIsoYear = 9999;

// What an option's handler gives back: nothing when the value was taken,
// else what the option expects instead (the message names the option and
// the value around it).
using Problem = std::optional<std::string>;

// A handler for a numeric option that sets one field of the settings to a
// whole number from `low` to `high`.
template <std::uint16_t ConvertSettings::*field, std::uint32_t low, std::uint32_t high>
Problem SetNumber(const std::string& value, CommandLine& result) {
  // The limits are template arguments, so each use in kOptions is a plain function of its own that
  // fits the table's handler pointer, and the message below names the same limits that were
  // tested.
  const auto number = ParseNumber(value, low, high);
  if (!number) {
    return "erwartet eine ganze Zahl von " + std::to_string(low) + " bis " + std::to_string(high);
  }
  // The number is captured by value, because the change runs only when SettingsOver is called,
  // long after `number` is gone.
  result.overrides.emplace_back([n = *number](ConvertSettings& s) { s.*field = n; });
  return std::nullopt;
}

// A handler for a switch of the settings: `flag` becomes `on`.
template <bool ConvertSettings::*flag, bool on>
Problem SetFlag(const std::string&, CommandLine& result) {
  // Changes run in the order of the command line, so the last of two opposite switches wins:
  // "--16bit-temp --8bit-temp" leaves Use16BitTemp false.
  result.overrides.emplace_back([](ConvertSettings& s) { s.*flag = on; });
  return std::nullopt;
}

// A handler for a switch of the command line itself.
template <bool CommandLine::*flag>
Problem SetCommandLineFlag(const std::string&, CommandLine& result) {
  result.*flag = true;
  return std::nullopt;
}

// For the options that end the parsing; Finished must know the actions set through here.
template <CommandLine::Action action>
Problem SetAction(const std::string&, CommandLine& result) {
  result.action = action;
  return std::nullopt;
}

Problem SetOutput(const std::string& value, CommandLine& result) {
  // "--output=" arrives here as an empty value, which TakeOption passes on like another.
  if (value.empty()) return "erwartet einen Dateinamen";
  result.output = value;
  return std::nullopt;
}

Problem SetOutputDir(const std::string& value, CommandLine& result) {
  // Only an empty name is refused; whether the folder exists is not looked at here.
  if (value.empty()) return "erwartet einen Ordner";
  result.output_dir = value;
  return std::nullopt;
}

Problem SetColumns(const std::string& value, CommandLine& result) {
  const auto flags = ParseColumns(value);
  if (!flags) {
    return "erwartet eine durch Kommas getrennte Auswahl aus "
           "date,time,seconds,pos,temp,shocks,lum,trans oder none";
  }
  // Sets all eight columns, on or off, so the list replaces the choice of the base settings,
  // including the saved ones under --saved.
  result.overrides.emplace_back([f = *flags](ConvertSettings& s) {
    s.IncludeDate = f[0];
    s.IncludeTime = f[1];
    s.IncludeSeconds = f[2];
    s.IncludePos = f[3];
    s.IncludeTemp = f[4];
    s.IncludeShocks = f[5];
    s.IncludeLum = f[6];
    s.IncludeTrans = f[7];
  });
  return std::nullopt;
}

Problem SetStart(const std::string& value, CommandLine& result) {
  const auto start = ParseStart(value);
  if (!start) return "erwartet „TT.MM HH:MM:SS“, zum Beispiel „05.03 06:00:00“";
  // StartProblem works on settings, so the numbers go into a trial object first. This way "31.02
  // 06:00:00" is reported together with the option it was given to, and no override is stored for
  // it.
  ConvertSettings checked;
  start->To(checked);
  if (auto problem = StartProblem(checked)) return problem;
  result.overrides.emplace_back([t = *start](ConvertSettings& s) { t.To(s); });
  return std::nullopt;
}

Problem SetDecimalSeparator(const std::string& value, CommandLine& result) {
  if (auto problem = SeparatorProblem(value)) return problem;
  // `value` is copied into the change, since the reference need not live until the change runs.
  result.overrides.emplace_back([value](ConvertSettings& s) { s.DecimalSeparator = value; });
  return std::nullopt;
}

Problem SetPlot(const std::string& value, CommandLine& result) {
  // More than four bytes means that something stands before the ending, so a bare ".png" or ".svg"
  // is refused.
  if (value.size() <= 4 || !(HasEnding(value, ".png") || IsSvgName(value))) {
    return "erwartet einen Dateinamen auf .png oder .svg";
  }
  // Comes after the test of the ending, so the user learns that .png is a known format which this
  // build cannot draw, not that the name is malformed.
  if (!kPngCharts && !IsSvgName(value)) {
    return "PNG-Grafiken gibt es in dieser Ausgabe von tessellog-convert nicht, nur .svg";
  }
  result.plot = value;
  return std::nullopt;
}

Problem SetPlotSize(const std::string& value, CommandLine& result) {
  const auto size = ParseSize(value);
  // The limits themselves are allowed: 400x300 passes, 399x300 does not.
  if (!size || size->first < kMinChartWidth || size->first > kMaxChartWidth ||
      size->second < kMinChartHeight || size->second > kMaxChartHeight) {
    return "erwartet BREITExHÖHE in Pixeln, " + std::to_string(kMinChartWidth) + "x" +
           std::to_string(kMinChartHeight) + " bis " + std::to_string(kMaxChartWidth) + "x" +
           std::to_string(kMaxChartHeight);
  }
  // Stays unset unless the option is given, which is how CombinationProblem notices a size without
  // a chart.
  result.plot_size = CommandLine::Size{size->first, size->second};
  return std::nullopt;
}

using S = ConvertSettings;
using C = CommandLine;

// Every option, in the order of --help, with the heading of its group in
// --help before the first of a group. --reduce stays within the four
// digits the window takes, so that a row never steps a day or more (the
// log's clock turns the date once per row); 0 would give every row the
// start time.
constexpr Option kOptions[] = {
    {"output", 'o', "DATEI", &SetOutput,
     "Name der Tabelle, nur mit einer LOGDATEI;\n"
     "\"-\" schreibt sie auf die Standardausgabe\n"
     "(Vorgabe: Name der LOGDATEI mit der Endung .txt);\n"
     "DATEI auf .xlsx schreibt eine Excel-Arbeitsmappe:\n"
     "Datum und Uhrzeit als Datumszellen mit dem Jahr\n"
     "von --iso-dates, sonst dem Jahr des Starts\n"
     "(dieses Jahr), zum Jahreswechsel weitergezählt;\n"
     "Zahlen mit dem Dezimaltrennzeichen der\n"
     "Tabellenkalkulation (--decimal-separator gilt\n"
     "dort nur für die Übersicht)",
     "Dateien:\n"
     "  LOGDATEI \"-\"                 liest den Log von der Standardeingabe (mit -o)"},
    {"output-dir", 0, "ORDNER", &SetOutputDir, "jede Tabelle in den Ordner ORDNER schreiben"},
    {"no-clobber", 'n', "", &SetCommandLineFlag<&C::no_clobber>,
     "Logdateien überspringen, deren Tabelle es schon gibt"},
    {"saved", 0, "", &SetCommandLineFlag<&C::saved>,
     "alle Einstellungen, wie das Fenster sie zuletzt\n"
     "gespeichert hat; die übrigen Optionen ändern\n"
     "davon einzelne Werte",
     "Einstellungen (Vorgaben in Klammern):"},
    {"columns", 0, "LISTE", &SetColumns,
     "Spalten, durch Kommas getrennt: date (Datum),\n"
     "time (Uhrzeit), seconds (Sekunden), pos (Lage),\n"
     "temp (Temperatur), shocks (Erschütterungen),\n"
     "lum (Helligkeit), trans (Transport-Info);\n"
     "oder none (keine)"},
    {"16bit-temp", 0, "", &SetFlag<&S::Use16BitTemp, true>,
     "5-Byte-Sätze mit 16-Bit-Temperatur (Vorgabe)"},
    {"8bit-temp", 0, "", &SetFlag<&S::Use16BitTemp, false>, "4-Byte-Sätze mit 8-Bit-Temperatur"},
    {"correct-lum", 0, "", &SetFlag<&S::CorrectLum, true>,
     "Helligkeitswerte korrigieren (Vorgabe)"},
    {"no-correct-lum", 0, "", &SetFlag<&S::CorrectLum, false>,
     "Helligkeit nur mit dem Faktor malnehmen"},
    {"reduce", 0, "N", &SetNumber<&S::ReduceData, 1, 9999>,
     "jeden N-ten Satz verwenden, 1 bis 9999 (1)"},
    {"max-shocks", 0, "N", &SetNumber<&S::MaxShocks, 0, 65535>,
     "Erschütterungen über N als N schreiben (1023)"},
    {"transport-delay", 0, "N", &SetNumber<&S::TransportDelay, 0, 65535>,
     "Mindestdauer eines Transports in Sekunden (60)"},
    {"transport-threshold", 0, "N", &SetNumber<&S::TransportThreshold, 0, 65535>,
     "Erschütterung, ab der transportiert wird (1)"},
    {"transport-max", 0, "N", &SetNumber<&S::TransportMax, 0, 65535>,
     "Wert der Spalte Trans während eines Transports (255)"},
    {"stretch-lum", 0, "N", &SetNumber<&S::StretchLum, 0, 65535>, "Helligkeitsfaktor (1)"},
    {"stretch-temp", 0, "N", &SetNumber<&S::StretchTemp, 0, 65535>, "Temperaturfaktor (1)"},
    {"start", 0, "\"TT.MM HH:MM:SS\"", &SetStart,
     "Datum und Uhrzeit des ersten Satzes (jetzt,\n"
     "mit --saved die gespeicherten)"},
    {"decimal-separator", 0, "Z", &SetDecimalSeparator,
     "Dezimaltrennzeichen der Temperaturen (\",\"): ein\n"
     "sichtbares Zeichen, keine Ziffer"},
    {"iso-dates", 0, "JAHR", &SetNumber<&S::IsoYear, kFirstIsoYear, kLastIsoYear>,
     "Datum und Uhrzeit als 2026-03-05 06:00:00 (ISO 8601)\n"
     "mit JAHR für den ersten Satz, 1900 bis 9999: so\n"
     "erkennt eine Tabellenkalkulation sie als Datum\n"
     "und Uhrzeit; Sekunden nur mit der Uhrzeit"},
    {"summary", 0, "", &SetCommandLineFlag<&C::summary>,
     "je Logdatei eine Übersicht ausgeben: Sätze,\n"
     "Zeitraum, Temperatur, Erschütterungen, Transport,\n"
     "Helligkeit (auf die Standardausgabe, bei -o - auf\n"
     "die Standardfehlerausgabe)",
     "Übersicht und Grafik:"},
    {"plot", 0, "DATEI", &SetPlot,
     "die Fahrt als Grafik zeichnen, DATEI auf .png\n"
     "oder .svg, nur mit einer LOGDATEI; gezeigt werden\n"
     "die gewählten Spalten temp, shocks, lum und trans"},
    {"plot-size", 0, "BxH", &SetPlotSize, "Größe der Grafik in Pixeln (1200x600)"},
    {"no-table", 0, "", &SetCommandLineFlag<&C::no_table>,
     "keine Tabelle schreiben, nur --summary und --plot"},
    {"quiet", 'q', "", &SetCommandLineFlag<&C::quiet>, "keine Fortschrittsanzeige", "Sonstiges:"},
    {"help", 'h', "", &SetAction<Action::kHelp>, "diese Hilfe zeigen"},
    {"version", 0, "", &SetAction<Action::kVersion>, "die Version zeigen"},
};

// Finds whole names only; abbreviations are up to FindLongOption. The pointer leads into the
// constant table and stays valid for the whole run.
const Option* FindOption(std::string_view name) {
  for (const Option& option : kOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

const Option* FindShortOption(char short_name) {
  for (const Option& option : kOptions) {
    // Options without a short letter hold 0, so without the first test a NUL character would match
    // one of them.
    if (option.short_name != 0 && option.short_name == short_name) return &option;
  }
  return nullptr;
}

// A long option as getopt_long finds it: its whole name, or an
// abbreviation that begins exactly one option's name. For an ambiguous
// abbreviation, `option` is null and `candidates` lists what it begins.
struct OptionMatch {
  const Option* option = nullptr;
  std::string candidates;
};

OptionMatch FindLongOption(std::string_view name) {
  OptionMatch match;
  // A whole name wins before abbreviations are considered. Otherwise "--plot" would be ambiguous,
  // as it also begins "--plot-size", and so would "--output" because of "--output-dir".
  match.option = FindOption(name);
  // An empty name, as in "--=x", would begin all the options. Returning without candidates makes
  // it unknown instead of ambiguous.
  if (match.option != nullptr || name.empty()) return match;
  int found = 0;
  const Option* last = nullptr;
  for (const Option& option : kOptions) {
    // "--sum" begins only "summary" and finds it; "--transport" begins three names and lists them
    // all.
    if (option.name.substr(0, name.size()) != name) continue;
    if (!match.candidates.empty()) match.candidates += ", ";
    match.candidates += "--" + std::string(option.name);
    last = &option;
    ++found;
  }
  // `candidates` is filled here too, with the one name found, so callers must look at `option`
  // first.
  if (found == 1) match.option = last;
  return match;
}

// Applies one option; returns false with `result.error` set when the value
// is malformed.
bool Apply(const Option& option, const std::string& value, CommandLine& result) {
  // The handler may store its result straight away, as it does so only after the value has passed
  // its checks.
  const Problem problem = option.apply(value, result);
  if (!problem) return true;
  // Names the option in full even when the user abbreviated it: "--red=0" is reported for
  // --reduce, followed by the range 1 to 9999.
  result.error =
      "ungültiger Wert " + Quoted(value) + " für --" + std::string(option.name) + ": " + *problem;
  return false;
}

// Starts from a fresh CommandLine, so nothing of the options taken before the error reaches the
// caller.
CommandLine UsageError(std::string message) {
  CommandLine result;
  result.action = Action::kUsageError;
  result.error = std::move(message);
  return result;
}

}  // namespace

// `base` is a copy, so the caller's settings stay unchanged and the same command line can be
// applied to several bases, such as the defaults or the saved settings. A later change to the same
// field overrides an earlier one.
ConvertSettings CommandLine::SettingsOver(ConvertSettings base) const {
  for (const auto& change : overrides) change(base);
  return base;
}

// Fields not set here keep the initial values of ConvertSettings.
ConvertSettings DefaultSettings(const StartTime& now) {
  ConvertSettings s;
  // A log chosen with the temperature column on ticks the 16-bit box.
  s.Use16BitTemp = true;
  s.StartMonth = static_cast<std::uint16_t>(now.month);
  s.StartDay = static_cast<std::uint16_t>(now.day);
  s.StartHour = static_cast<std::uint16_t>(now.hour);
  s.StartMinute = static_cast<std::uint16_t>(now.minute);
  s.StartSecond = static_cast<std::uint16_t>(now.second);
  return s;
}

// Reports the first problem found, or nothing. The text is a fragment without the option's name,
// so that SetStart can hand it on as its own Problem.
std::optional<std::string> StartProblem(const ConvertSettings& s) {
  const auto outside = [](const char* what, unsigned value, unsigned low, unsigned high) {
    return std::string(what) + " " + std::to_string(value) + " liegt nicht zwischen " +
           std::to_string(low) + " und " + std::to_string(high);
  };
  if (s.StartDay < 1 || s.StartDay > 31) return outside("Tag", s.StartDay, 1, 31);
  if (s.StartMonth < 1 || s.StartMonth > 12) return outside("Monat", s.StartMonth, 1, 12);
  // Must follow the test of the month: a month of 0 or 13 would index outside MonthLengths. For
  // 31.04 the day passes the general limit of 31 and is caught here.
  if (s.StartDay > MonthLengths[s.StartMonth - 1u]) {
    return "den Tag " + std::to_string(s.StartDay) + " hat der Monat " +
           std::to_string(s.StartMonth) + " nicht, er hat " +
           std::to_string(MonthLengths[s.StartMonth - 1u]) + " Tage";
  }
  // The lower limit of 0 needs no test for the clock's fields, because they are unsigned.
  if (s.StartHour > 23) return outside("Stunde", s.StartHour, 0, 23);
  if (s.StartMinute > 59) return outside("Minute", s.StartMinute, 0, 59);
  if (s.StartSecond > 59) return outside("Sekunde", s.StartSecond, 0, 59);
  return std::nullopt;
}

// Gives other code, such as the help text, the same table the parser uses, so the two cannot drift
// apart.
std::span<const Option> Options() {
  return kOptions;
}

// A bare ".svg" counts as well; it is SetPlot that asks for a longer name.
bool IsSvgName(std::string_view name) {
  return HasEnding(name, ".svg");
}

std::optional<std::string> SeparatorProblem(std::string_view separator) {
  std::string_view rest = separator;
  // Takes the first character off `rest`, however many bytes it has. Anything left means there was
  // more than one, so the limit is one character and not one byte.
  const Utf8Character c = TakeUtf8Character(rest);
  if (c.bytes.empty() || !rest.empty()) return "erwartet genau ein Zeichen";
  const std::optional<Category> category = RefusedSeparatorCategory(c.code_point);
  if (!category) return std::nullopt;
  std::string why;
  // Each category that RefusedSeparatorCategory can return needs a case here; one without would be
  // refused with an empty reason.
  switch (*category) {
    case Category::kCc:
    case Category::kZl:
    case Category::kZp:
      why = "ein Steuerzeichen zerreißt die Zeilen und Spalten der Tabelle";
      break;
    case Category::kNd:
      why = "eine Ziffer machte aus jeder Temperatur eine andere Zahl";
      break;
    case Category::kZs:
      why = "ein Leerzeichen ist in der Tabelle nicht zu sehen und teilt die Zahl";
      break;
    case Category::kCf:
      why = "ein Formatzeichen ist in der Tabelle nicht zu sehen";
      break;
    case Category::kMn:
    case Category::kMc:
    case Category::kMe:
      why = "ein Kombinationszeichen verschmölze mit der Ziffer davor";
      break;
    case Category::kCo:
      why = "ein Zeichen für private Zwecke zeigt jedes Programm anders";
      break;
    case Category::kCs:
    case Category::kCn:
      why = "dieses Zeichen ist in Unicode nicht vergeben";
      break;
  }
  // Most of these show as nothing in the message's quotes.
  if (c.code_point >= 0x80) why += " (" + CodePointName(c.code_point) + ")";
  return why;
}

namespace {

// The arguments of a command line, taken one after the other.
class ArgumentReader {
 public:
  // Keeps a reference to the vector, which must outlive the reader and stay unchanged meanwhile.
  explicit ArgumentReader(const std::vector<std::string>& args) : args_(args) {}

  bool AtEnd() const { return next_ >= args_.size(); }
  // Does not check for the end, so callers ask AtEnd first. The returned reference points into the
  // vector and remains valid when further arguments are taken.
  const std::string& Take() { return args_[next_++]; }

 private:
  const std::vector<std::string>& args_;
  std::size_t next_ = 0;
};

// Takes one option, `shown` as the user wrote it, with the value given in
// the same argument if any; a value it needs and lacks is the next
// argument. False with `result.error` set when it cannot be taken.
bool TakeOption(const Option& option, std::optional<std::string> value, const std::string& shown,
                ArgumentReader& arguments, CommandLine& result) {
  if (option.TakesValue() && !value) {
    if (arguments.AtEnd()) {
      result.error = "Option " + Quoted(shown) + " braucht einen Wert";
      return false;
    }
    // The next argument is the value whatever it looks like. That lets "-o -" work, but it also
    // means that "--output -n" names a table "-n".
    value = arguments.Take();
  } else if (!option.TakesValue() && value) {
    result.error = "Option " + Quoted(shown) + " nimmt keinen Wert";
    return false;
  }
  // A switch passes an empty value, which its handler ignores.
  return Apply(option, value.value_or(""), result);
}

// "--name", "--name=value" or an abbreviation of the name.
bool TakeLongOption(const std::string& arg, ArgumentReader& arguments, CommandLine& result) {
  std::string_view name = std::string_view(arg).substr(2);
  std::optional<std::string> value;
  // Only the first '=' divides, so the value may contain more of them: "--decimal-separator=="
  // sets the separator "=".
  const std::size_t equals = name.find('=');
  if (equals != std::string_view::npos) {
    // Set even when nothing follows the '='. "--output=" thus has an empty value and does not take
    // the next argument instead.
    value = std::string(name.substr(equals + 1));
    name = name.substr(0, equals);
  }
  // The option as typed but without its value, for the messages; with no '=' the length is npos
  // and the whole argument is kept.
  const std::string shown = arg.substr(0, arg.find('='));
  const OptionMatch match = FindLongOption(name);
  // No option and no candidates means unknown; no option but some candidates, tested next, means
  // ambiguous.
  if (match.option == nullptr && match.candidates.empty()) {
    result.error = "unbekannte Option " + Quoted(shown);
    return false;
  }
  if (match.option == nullptr) {
    result.error = "mehrdeutige Option " + Quoted(shown) + " (möglich: " + match.candidates + ")";
    return false;
  }
  return TakeOption(*match.option, std::move(value), shown, arguments, result);
}

// Tells the loops to stop reading. What stands to the right of --help or --version is not
// examined, so a mistake there is not reported.
bool Finished(const CommandLine& result) {
  return result.action == CommandLine::Action::kHelp ||
         result.action == CommandLine::Action::kVersion;
}

// Short options, which may be bundled ("-qn"); one that takes a value
// takes the rest of the argument ("-ofile", "-qofile") or the next one.
bool TakeShortOptions(const std::string& arg, ArgumentReader& arguments, CommandLine& result) {
  // Starts behind the '-'. ParseCommandLine sends only arguments of at least two characters here,
  // so there is a letter to read.
  for (std::size_t at = 1; at < arg.size(); ++at) {
    const std::string shown = std::string("-") + arg[at];
    const Option* option = FindShortOption(arg[at]);
    if (option == nullptr) {
      result.error = "unbekannte Option " + Quoted(shown);
      return false;
    }
    std::optional<std::string> value;
    // The rest is taken as it stands, without dropping a '=': "-o=x" gives the name "=x". When the
    // letter is the last one, `value` stays empty and TakeOption turns to the next argument.
    if (option->TakesValue() && at + 1 < arg.size()) value = arg.substr(at + 1);
    if (!TakeOption(*option, std::move(value), shown, arguments, result)) return false;
    // The rest of the argument was the value, so its characters must not be read as options: in
    // "-qofile" the loop ends at 'o'. It also ends after 'h', whatever letters follow.
    if (option->TakesValue() || Finished(result)) break;
  }
  return true;
}

// What the options say together, once all are taken: the message of the
// first combination that makes no sense, or nothing.
std::optional<std::string> CombinationProblem(const CommandLine& result) {
  // Comes first, so the tests for exactly one log below can fail only with two or more.
  if (result.logs.empty()) return "keine LOGDATEI angegeben";
  if (result.output && result.output_dir) return "--output und --output-dir schließen einander aus";
  if (result.output && result.logs.size() != 1) return "--output verlangt genau eine LOGDATEI";
  if (result.plot && result.logs.size() != 1) return "--plot verlangt genau eine LOGDATEI";
  if (result.plot_size && !result.plot) return "--plot-size gilt nur mit --plot";
  if (result.no_table) {
    // Without a table, only the summary and the chart are left as output.
    if (!result.summary && !result.plot) {
      return "--no-table verlangt --summary oder --plot, sonst bliebe nichts zu tun";
    }
    // These three say where or whether a table is written, so they contradict a run without one.
    if (result.output || result.output_dir || result.no_clobber) {
      return "--no-table schließt --output, --output-dir und --no-clobber aus";
    }
  }
  return std::nullopt;
}

}  // namespace

// Callers must look at `action` first: after a usage error only `error` has meaning, and for help
// or version the logs and options may be incomplete.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine result;
  ArgumentReader arguments(args);
  bool options_ended = false;
  while (!arguments.AtEnd()) {
    const std::string& arg = arguments.Take();
    // "-" alone is a name: standard input as a log.
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      // An empty argument ends up here too, as it is shorter than two characters. After "--", so
      // do names that begin with '-'.
      result.logs.push_back(arg);
    } else if (arg == "--") {
      // The "--" itself is dropped; a second one would be taken as a log's name.
      options_ended = true;
    } else if (!(arg[1] == '-' ? TakeLongOption(arg, arguments, result)
                               : TakeShortOptions(arg, arguments, result))) {
      return UsageError(result.error);
    } else if (Finished(result)) {
      // Returns before the combinations are checked, so "--help" works without a log file.
      return result;
    }
  }
  // Has to wait until the loop is done, because options and log files may come in any order:
  // "--plot-size" may stand before "--plot".
  if (auto problem = CombinationProblem(result)) return UsageError(std::move(*problem));
  return result;
}

}  // namespace tessellog::cli
