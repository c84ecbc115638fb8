// Shared pieces of the window tests: recording stand-ins for the message
// boxes and the choosers, and a fixture that builds the window.
#pragma once

#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings/key_store.h"
#include "test_support/faulty_files.h"
#include "test_support/key_values.h"
#include "test_support/scratch_folder.h"
#include "ui/byte_text.h"
#include "ui/choosers.h"
#include "ui/logunit.h"
#include "ui/message_boxes.h"

namespace tessellog::uitest {

// One box that would have been shown, with the window's state at that time.
struct BoxCall {
  enum Kind { kError, kDefault } kind;
  QString text;    // as handed over (the default box adds the ".")
  QString status;  // status line of Form1 while the box is open
  bool window_visible = false;
  bool window_takes_input = false;  // enabled and not blocked by a run
};

class RecordingBoxes : public MessageBoxes {
 public:
  void ShowError(const QString& text) override { Record(BoxCall::kError, text); }
  void ShowDefaultError(const QString& message) override { Record(BoxCall::kDefault, message); }
  std::vector<BoxCall> calls;
  // Runs while each box would be open, after it has been recorded.
  std::function<void()> while_open;

 private:
  void Record(BoxCall::Kind kind, const QString& text);
};

// Answers the choosers from a queue (nothing queued: cancel) and keeps what
// each was shown with.
class ScriptedChooser : public FileChooser {
 public:
  std::optional<ChosenFile> OpenFile(QWidget* parent, const FileDialog& dialog) override;
  std::optional<ChosenFile> SaveFile(QWidget* parent, const FileDialog& dialog) override;

  // An answer with an empty name cancels.
  std::deque<ChosenFile> answers;
  std::vector<FileDialog> opened;
  std::vector<FileDialog> saved;

 private:
  std::optional<ChosenFile> Next();
};

// A key that can be neither opened nor created.
class RefusingKeyStore : public KeyStore {
 public:
  long CreateKey(std::unique_ptr<OpenKey>* key) override;
  long OpenExistingKey(std::unique_ptr<OpenKey>* key) override;
};

using testing::PutDefaultKey;
using testing::PutDword;
using testing::PutText;
using testing::StoredDword;
using testing::StoredText;

// The date and time the fixture's clock shows: 5 March, 09:07:03.
QDateTime FixedNow();

// A log of 4-byte records.
std::string Records(const std::vector<std::vector<unsigned char>>& records);

class FormTest : public ::testing::Test {
 protected:
  FormTest();
  ~FormTest() override;

  // Creates the window (InitForm runs inside) with the fixture's services.
  TForm1& Make(const QStringList& arguments = {});
  // Shows the window and makes it the active window.
  void ShowActive();
  // Moves the focus to `widget` as a click would, with the window active.
  void FocusByMouse(QWidget* widget);
  // Writes a file into the scratch folder and returns its full name.
  QString WriteFile(const QString& name, const std::string& bytes);
  QString PathOf(const QString& name) const;
  std::string ReadFile(const QString& path) const;

  std::unique_ptr<KeyStore> store;
  RecordingBoxes boxes;
  ScriptedChooser chooser;
  testing::FaultyFiles files;                 // what runs read and write
  platform::FileSystem* run_files = nullptr;  // instead of `files` when set
  testing::ScratchFolder dir;
  std::unique_ptr<TForm1> made;  // the window Make built
};

}  // namespace tessellog::uitest
