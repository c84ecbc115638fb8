#include "settings/settings_store.h"

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>

#include "common/error.h"
#include "common/utf8.h"
#include "settings/text_encoding.h"

namespace tessellog {
namespace {

enum class Target { kTop, kLeft, kText, kSeparator, kCheck, kWide };

struct StoredSetting {
  const char* name;
  Target target;
  TextField field = TextField::InFile;
  CheckBox box = CheckBox::useDate;
};

// Both directions handle the values in this order. Loading depends on it:
// each box that the enabling rules make follow another one (useSeconds,
// CorrectLum, Use16BitTemp) comes after the box it follows, so the handlers
// run by earlier values do not overwrite its stored state.
constexpr StoredSetting kSettings[] = {
    {.name = "TopPos", .target = Target::kTop},
    {.name = "LeftPos", .target = Target::kLeft},
    {.name = "InFile", .target = Target::kText, .field = TextField::InFile},
    {.name = "Outfile", .target = Target::kText, .field = TextField::Outfile},
    {.name = "StartMonth", .target = Target::kText, .field = TextField::MonthEdit},
    {.name = "StartDay", .target = Target::kText, .field = TextField::DayEdit},
    {.name = "StartHour", .target = Target::kText, .field = TextField::HourEdit},
    {.name = "StartMinute", .target = Target::kText, .field = TextField::MinuteEdit},
    {.name = "StartSecond", .target = Target::kText, .field = TextField::Secondedit},
    {.name = "ReduceData", .target = Target::kText, .field = TextField::ReduceDataEdit},
    {.name = "MaxShocks", .target = Target::kText, .field = TextField::MaxShocksEdit},
    {.name = "TransportDelay", .target = Target::kText, .field = TextField::TransportDelayEdit},
    {.name = "TransportThreshold",
     .target = Target::kText,
     .field = TextField::TransportThresholdEdit},
    {.name = "TransportMax", .target = Target::kText, .field = TextField::TransportMaxEdit},
    {.name = "StretchLum", .target = Target::kText, .field = TextField::StretchLumEdit},
    {.name = "StretchTemp", .target = Target::kText, .field = TextField::StretchTempEdit},
    {.name = "DecimalSeparator", .target = Target::kSeparator},
    {.name = "IncludeDate", .target = Target::kCheck, .box = CheckBox::useDate},
    {.name = "IncludeTime", .target = Target::kCheck, .box = CheckBox::useTime},
    {.name = "IncludeSeconds", .target = Target::kCheck, .box = CheckBox::useSeconds},
    {.name = "IncludePos", .target = Target::kCheck, .box = CheckBox::usePos},
    {.name = "IncludeTemp", .target = Target::kCheck, .box = CheckBox::useTemp},
    {.name = "IncludeShocks", .target = Target::kCheck, .box = CheckBox::useShocks},
    {.name = "IncludeLum", .target = Target::kCheck, .box = CheckBox::useLum},
    {.name = "IncludeTrans", .target = Target::kCheck, .box = CheckBox::useTrans},
    {.name = "CorrectLum", .target = Target::kCheck, .box = CheckBox::CorrectLum},
    {.name = "16BitTemp", .target = Target::kCheck, .box = CheckBox::Use16BitTemp},
    {.name = "Wide", .target = Target::kWide},
};

Error SetFailed(const char* name) {
  return Error(std::string("Konnte Daten für '") + name + "' nicht setzen");
}

Error GetFailed(const char* name) {
  return Error(std::string("Konnte Daten für '") + name + "' nicht holen");
}

Error WrongType(const char* name) {
  return Error(std::string("Ungültiger Datentyp für '") + name + "'");
}

long WriteDword(OpenKey& key, const char* name, std::uint32_t number) {
  // Little-endian whatever the machine's byte order.
  const unsigned char bytes[4] = {
      static_cast<unsigned char>(number), static_cast<unsigned char>(number >> 8),
      static_cast<unsigned char>(number >> 16), static_cast<unsigned char>(number >> 24)};
  return key.SetValue(name, REG_DWORD, bytes, 4);
}

long WriteText(OpenKey& key, const char* name, const std::string& text) {
  // No terminating zero: the data length is the text length.
  return key.SetValue(name, REG_SZ, text.data(), static_cast<std::uint32_t>(text.size()));
}

long WriteSetting(OpenKey& key, const StoredSetting& setting, const SettingsView& view) {
  switch (setting.target) {
    case Target::kTop:
      return WriteDword(key, setting.name, static_cast<std::uint32_t>(view.Top()));
    case Target::kLeft:
      return WriteDword(key, setting.name, static_cast<std::uint32_t>(view.Left()));
    case Target::kText:
      return WriteText(key, setting.name, view.Text(setting.field));
    case Target::kSeparator:
      return WriteText(key, setting.name, view.DecimalSeparator());
    case Target::kCheck:
      return WriteDword(key, setting.name, view.Checked(setting.box) ? 1 : 0);
    case Target::kWide:
      return WriteDword(key, setting.name, view.WideFlag() ? 1 : 0);
  }
  return kKeyInvalidParameter;
}

// A number or switch: at most four bytes, read straight into a zeroed buffer.
std::uint32_t ReadDword(OpenKey& key, const char* name) {
  unsigned char bytes[4] = {0, 0, 0, 0};
  std::uint32_t type = 0;
  std::uint32_t size = sizeof bytes;
  if (key.QueryValue(name, &type, bytes, &size) != kKeyOk) throw GetFailed(name);
  if (type != REG_DWORD) throw WrongType(name);
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// A text's bytes: size first; a missing value or one without data is the
// empty text whatever its type.
std::string ReadTextBytes(OpenKey& key, const char* name) {
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  if (key.QueryValue(name, &type, nullptr, &size) != kKeyOk || size == 0) return {};
  std::string data(size, '\0');
  std::uint32_t length = size;
  if (key.QueryValue(name, &type, data.data(), &length) != kKeyOk) throw GetFailed(name);
  if (type != REG_SZ && type != REG_EXPAND_SZ) throw WrongType(name);
  data.resize(length < size ? length : size);
  const std::size_t zero = data.find('\0');
  if (zero != std::string::npos) data.resize(zero);
  return data;
}

// The window's texts are UTF-8; a stored text that is not is one the
// original program stored in Windows-1252, and is read as such, so that it
// shows right and a save writes it back whole.
std::string ReadText(OpenKey& key, const char* name) {
  return TextAsUtf8(ReadTextBytes(key, name));
}

// Whether a stored text that is not UTF-8 is a file name of this system,
// kept byte for byte, rather than a text of the original program. On POSIX
// systems a file name is any bytes, and the window keeps a name that is not
// UTF-8 as it is (a Latin-1 name from an old medium), so that it still
// names its file after a restart; such a name holds a "/" (the window
// stores names absolute). The original program's names are Windows names
// with "\" and never hold a "/".
bool IsSystemFileName(TextField field, const std::string& bytes) {
#ifdef _WIN32
  static_cast<void>(field);
  static_cast<void>(bytes);
  return false;
#else
  return (field == TextField::InFile || field == TextField::Outfile) &&
         bytes.find('/') != std::string::npos;
#endif
}

void LoadSetting(OpenKey& key, const StoredSetting& setting, SettingsView& view) {
  switch (setting.target) {
    case Target::kTop:
      view.SetTop(static_cast<std::int32_t>(ReadDword(key, setting.name)));
      return;
    case Target::kLeft:
      view.SetLeft(static_cast<std::int32_t>(ReadDword(key, setting.name)));
      return;
    case Target::kText: {
      const std::string bytes = ReadTextBytes(key, setting.name);
      view.SetText(setting.field,
                   IsSystemFileName(setting.field, bytes) ? bytes : TextAsUtf8(bytes));
      return;
    }
    case Target::kSeparator:
      view.SetDecimalSeparator(std::string(FirstCharacter(ReadText(key, setting.name))));
      return;
    case Target::kCheck:
      view.SetChecked(setting.box, ReadDword(key, setting.name) != 0);
      return;
    case Target::kWide:
      view.SetWideFlag(ReadDword(key, setting.name) != 0);
      return;
  }
}

}  // namespace

void SaveSettings(KeyStore& store, SettingsView& view) {
  std::unique_ptr<OpenKey> key;
  if (store.CreateKey(&key) != kKeyOk || !key) throw SetFailed(kSettings[0].name);
  for (const StoredSetting& setting : kSettings) {
    if (WriteSetting(*key, setting, view) != kKeyOk) throw SetFailed(setting.name);
  }
  // A key that could not make the values durable has not finished the save:
  // the last value is the one not known to be set.
  if (key->Close() != kKeyOk) throw SetFailed(kSettings[std::size(kSettings) - 1].name);
}

void LoadSettings(KeyStore& store, SettingsView& view) {
  std::unique_ptr<OpenKey> key;
  if (store.OpenExistingKey(&key) != kKeyOk || !key) return;
  for (const StoredSetting& setting : kSettings) LoadSetting(*key, setting, view);
  key->Close();
}

}  // namespace tessellog
