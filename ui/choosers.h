// The file-open and file-save choosers, behind a small interface so that
// tests can answer them.
#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>

class QFileDialog;
class QWidget;

namespace tessellog {

// One entry of a chooser's filter list: the shown name and its pattern, as
// in "Log-Dateien (*.bin)|*.bin". The pattern "*.*" means every file, also
// names without a dot.
struct FileFilter {
  QString name;
  QString pattern;
  bool operator==(const FileFilter&) const = default;
};

// The settings of one chooser (OpenDialog, SaveDialog), kept by the window
// between uses.
struct FileDialog {
  QString InitialDir;  // empty: the system's default folder
  QString FileName;    // preset name
  QList<FileFilter> Filters;
  int FilterIndex = 0;  // entry preselected, 0-based
  bool OverwritePrompt = false;
};

// What the user confirmed.
struct ChosenFile {
  QString fileName;
  int filterIndex = 0;
};

class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // Both show a modal chooser set up from `dialog` and return the confirmed
  // name and filter entry, or nothing when the user cancelled. A chosen name
  // need not exist; no extension is ever added.
  virtual std::optional<ChosenFile> OpenFile(QWidget* parent, const FileDialog& dialog) = 0;
  virtual std::optional<ChosenFile> SaveFile(QWidget* parent, const FileDialog& dialog) = 0;
};

// The real choosers: Qt's own (non-native) file dialog, which looks and acts
// the same on every desktop. The save chooser asks before overwriting when
// the dialog's OverwritePrompt is set.
class QtFileChooser : public FileChooser {
 public:
  std::optional<ChosenFile> OpenFile(QWidget* parent, const FileDialog& dialog) override;
  std::optional<ChosenFile> SaveFile(QWidget* parent, const FileDialog& dialog) override;
};

// Builds the Qt dialog that QtFileChooser shows; separate so that tests can
// inspect it without showing it.
std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* parent, const FileDialog& dialog, bool save);

// The filter entry the user confirmed in a dialog made by MakeFileDialog.
int ConfirmedFilterIndex(const QFileDialog& qt_dialog, const FileDialog& dialog);

}  // namespace tessellog
