#include "support.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <algorithm>
#include <cstring>

#include "byte_text.h"
#include "controls.h"

namespace tessellog::uitest {

void RecordingBoxes::Record(BoxCall::Kind kind, const QString& text) {
  BoxCall call{kind, text, QString(), false, false};
  // Without a form the status stays empty and the flags stay false, so window_visible is false
  // both for a hidden window and for one that no longer exists.
  if (Form1 != nullptr) {
    call.status = Form1->StatusText();
    call.window_visible = Form1->isVisible();
    call.window_takes_input = Form1->isEnabled() && !Form1->InputBlocked();
  }
  calls.push_back(call);
  // Runs last, so the hook already finds this call in the list and can act on the form as if the
  // box were still open.
  if (while_open) while_open();
}

std::optional<ChosenFile> ScriptedChooser::Next() {
  if (answers.empty()) return std::nullopt;
  const ChosenFile answer = answers.front();
  answers.pop_front();
  // An entry with an empty name plays a cancelled dialog. It is used up like any other, whereas an
  // empty queue cancels every further dialog. Opening and saving draw from the same queue, in the
  // order the dialogs appear.
  if (answer.fileName.isEmpty()) return std::nullopt;
  return answer;
}

std::optional<ChosenFile> ScriptedChooser::OpenFile(QWidget*, const FileDialog& dialog) {
  opened.push_back(dialog);
  return Next();
}

std::optional<ChosenFile> ScriptedChooser::SaveFile(QWidget*, const FileDialog& dialog) {
  saved.push_back(dialog);
  return Next();
}

long RefusingKeyStore::CreateKey(std::unique_ptr<OpenKey>*) {
  // The caller's pointer is left untouched, so only the returned code tells that there is no key.
  return kKeyAccessDenied;
}
long RefusingKeyStore::OpenExistingKey(std::unique_ptr<OpenKey>*) {
  return kKeyAccessDenied;
}

void PutText(KeyStore& store, const std::string& name, const std::string& text) {
  std::unique_ptr<OpenKey> key;
  // A failed ASSERT leaves only this helper. The test is marked as failed but carries on.
  ASSERT_EQ(store.CreateKey(&key), kKeyOk);
  // The size counts the characters alone, without a closing zero, and StoredText hands back
  // exactly the stored bytes.
  ASSERT_EQ(key->SetValue(name, REG_SZ, text.data(), static_cast<std::uint32_t>(text.size())),
            kKeyOk);
}

void PutDword(KeyStore& store, const std::string& name, std::uint32_t value) {
  std::unique_ptr<OpenKey> key;
  ASSERT_EQ(store.CreateKey(&key), kKeyOk);
  // Lowest byte first, whatever the machine's own order: 334 is 0x14E and is stored as 4E 01 00
  // 00.
  unsigned char data[4] = {
      static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
      static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  ASSERT_EQ(key->SetValue(name, REG_DWORD, data, 4), kKeyOk);
}

std::optional<std::string> StoredText(KeyStore& store, const std::string& name) {
  std::unique_ptr<OpenKey> key;
  if (store.OpenExistingKey(&key) != kKeyOk) return std::nullopt;
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  // The first query, without a buffer, asks only for type and size. An empty text needs no second
  // one and comes back as "", which differs from nullopt for a missing value, a missing key or
  // another type.
  if (key->QueryValue(name, &type, nullptr, &size) != kKeyOk || type != REG_SZ) {
    return std::nullopt;
  }
  std::string data(size, '\0');
  if (size > 0 && key->QueryValue(name, &type, data.data(), &size) != kKeyOk) return std::nullopt;
  data.resize(size);
  return data;
}

std::optional<std::uint32_t> StoredDword(KeyStore& store, const std::string& name) {
  std::unique_ptr<OpenKey> key;
  if (store.OpenExistingKey(&key) != kKeyOk) return std::nullopt;
  std::uint32_t type = 0;
  unsigned char data[4] = {};
  std::uint32_t size = 4;
  if (key->QueryValue(name, &type, data, &size) != kKeyOk || type != REG_DWORD || size != 4) {
    return std::nullopt;
  }
  // The top byte is widened to unsigned before the shift, since 128 or more shifted by 24 would
  // not fit a signed int.
  return data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
}

void PutDefaultKey(KeyStore& store, const std::vector<std::string>& skip) {
  struct Value {
    const char* name;
    bool text;
    const char* text_value;
    std::uint32_t number;
  };
  const Value values[] = {
      {"TopPos", false, "", 334},
      {"LeftPos", false, "", 456},
      {"InFile", true, "", 0},
      {"Outfile", true, "", 0},
      {"StartMonth", true, "3", 0},
      {"StartDay", true, "5", 0},
      {"StartHour", true, "9", 0},
      {"StartMinute", true, "7", 0},
      {"StartSecond", true, "3", 0},
      {"ReduceData", true, "1", 0},
      {"MaxShocks", true, "1023", 0},
      {"TransportDelay", true, "60", 0},
      {"TransportThreshold", true, "1", 0},
      {"TransportMax", true, "255", 0},
      {"StretchLum", true, "1", 0},
      {"StretchTemp", true, "1", 0},
      {"DecimalSeparator", true, ",", 0},
      {"IncludeDate", false, "", 1},
      {"IncludeTime", false, "", 1},
      {"IncludeSeconds", false, "", 1},
      {"IncludePos", false, "", 1},
      {"IncludeTemp", false, "", 1},
      {"IncludeShocks", false, "", 1},
      {"IncludeLum", false, "", 1},
      {"IncludeTrans", false, "", 1},
      {"CorrectLum", false, "", 1},
      {"16BitTemp", false, "", 0},
      {"Wide", false, "", 0},
  };
  for (const Value& value : values) {
    // A skipped name is merely not written. If the store already holds it, the old value stays.
    if (std::find(skip.begin(), skip.end(), value.name) != skip.end()) continue;
    if (value.text) {
      PutText(store, value.name, value.text_value);
    } else {
      PutDword(store, value.name, value.number);
    }
  }
}

QDateTime FixedNow() {
  // Single digits throughout, so a test can see that the fields are filled without leading zeros.
  return QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3));
}

std::string Records(const std::vector<std::vector<unsigned char>>& records) {
  std::string bytes;
  for (const auto& record : records) bytes.append(record.begin(), record.end());
  return bytes;
}

FormTest::FormTest() : store(MakeMemoryKeyStore()) {}

FormTest::~FormTest() {
  // Done here, while store, chooser and boxes still exist, because closing the form saves its
  // settings and may show a message.
  form.reset();
  QApplication::processEvents();
}

TForm1& FormTest::Make(const QStringList& arguments) {
  // The old form goes first, so its save reaches the store before the new one loads, and two forms
  // never exist at once. References from an earlier Make are invalid from here on. The globals are
  // set afterwards, so nothing carries over from the old form.
  form.reset();
  logunit::DecimalSeparator = ",";
  logunit::Wide = false;
  TForm1::Services services;
  services.store = store.get();
  services.chooser = &chooser;
  services.boxes = &boxes;
  for (const QString& argument : arguments) services.arguments.push_back(BytesFromText(argument));
  services.clock = FixedNow;
  form = std::make_unique<TForm1>(std::move(services));
  return *form;
}

void FormTest::ShowActive() {
  form->show();
  QApplication::setActiveWindow(form.get());
  form->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
}

void FormTest::FocusByMouse(QWidget* widget) {
  // The reason matters: a line edit focused by the Tab key selects its whole text, but one focused
  // by the mouse does not.
  widget->setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
}

QString FormTest::WriteFile(const QString& name, const std::string& bytes) {
  const QString path = PathOf(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  return path;
}

QString FormTest::PathOf(const QString& name) const {
  return dir.filePath(name);
}

std::string FormTest::ReadFile(const QString& path) const {
  QFile file(path);
  // A file that cannot be opened gives the same empty result as an empty one.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

}  // namespace tessellog::uitest
