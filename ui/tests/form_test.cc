/*
 * Builds the window under test around scripted services and gives tests the helpers to drive it.
 * Make hands the form raw pointers to the fixture's key store, chooser, box recorder and file
 * system, so these must outlive the form. Chooser answers are used up in the order they were
 * queued, and every dialog and box is kept for later checks. Names and file contents cross between
 * Qt strings and the program's bytes through BytesFromText and TextFromBytes.
 */
#include "ui/tests/form_test.h"

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <cstring>

#include "test_support/file_contents.h"
#include "ui/byte_text.h"
#include "ui/controls.h"

namespace tessellog::uitest {

void RecordingBoxes::Record(BoxCall::Kind kind, const QString& text) {
  BoxCall call{kind, text, QString(), false, false};
  // A box can be recorded while Form1 is null; its status then stays empty and both flags stay
  // false.
  if (Form1 != nullptr) {
    call.status = Form1->StatusText();
    call.window_visible = Form1->isVisible();
    call.window_takes_input = Form1->isEnabled() && !Form1->InputBlocked();
  }
  calls.push_back(call);
  // Called after push_back, so the callback finds its own box as the last entry of calls.
  if (while_open) while_open();
}

std::optional<ChosenFile> ScriptedChooser::Next() {
  if (answers.empty()) return std::nullopt;
  const ChosenFile answer = answers.front();
  answers.pop_front();
  // The empty answer has already left the queue, so a cancel can be scripted between two real
  // answers.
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
  return kKeyAccessDenied;
}
long RefusingKeyStore::OpenExistingKey(std::unique_ptr<OpenKey>*) {
  return kKeyAccessDenied;
}

QDateTime FixedNow() {
  return QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3));
}

std::string Records(const std::vector<std::vector<unsigned char>>& records) {
  std::string bytes;
  for (const auto& record : records) bytes.append(record.begin(), record.end());
  return bytes;
}

FormTest::FormTest() : store(MakeMemoryKeyStore()) {}

FormTest::~FormTest() {
  // The form goes before the remaining events are processed, while the services it points to still
  // exist.
  made.reset();
  QApplication::processEvents();
}

TForm1& FormTest::Make(const QStringList& arguments) {
  // Without this the old form would live until the new one is assigned, and two windows would
  // overlap.
  made.reset();
  TForm1::Services services;
  services.store = store.get();
  services.chooser = &chooser;
  services.boxes = &boxes;
  for (const QString& argument : arguments) services.arguments.push_back(BytesFromText(argument));
  services.clock = FixedNow;
  // Read at this point only, so a test sets run_files before it calls Make.
  services.files = run_files != nullptr ? run_files : &files;
  made = std::make_unique<TForm1>(std::move(services));
  return *made;
}

void FormTest::ShowActive() {
  made->show();
  QApplication::setActiveWindow(made.get());
  made->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(made.get()));
}

void FormTest::FocusByMouse(QWidget* widget) {
  widget->setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
}

QString FormTest::WriteFile(const QString& name, const std::string& bytes) {
  const QString path = PathOf(name);
  testing::WriteFile(BytesFromText(path), bytes);
  return path;
}

QString FormTest::PathOf(const QString& name) const {
  return TextFromBytes(dir.Path(BytesFromText(name)));
}

std::string FormTest::ReadFile(const QString& path) const {
  return testing::ReadFile(BytesFromText(path));
}

}  // namespace tessellog::uitest
