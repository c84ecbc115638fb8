/*
 * Turns a FileDialog description into a Qt file dialog, runs it and reports the confirmed name and
 * filter entry. Run serves both choosers: MakeFileDialog builds the dialog, and after acceptance
 * ConfirmedFilterIndex maps the selected filter text back to an index. Both rely on QtFilterText
 * for the same spelling of an entry.
 */
#include "ui/choosers.h"

#include <QComboBox>
#include <QFileDialog>

namespace tessellog {

namespace {

// Qt reads a filter's patterns from the last parentheses of its text, and
// its "*.*" only matches names with a dot. An all-files entry is therefore
// handed to Qt as "<name> (*)" and its shown text is put back afterwards.
bool MeansEveryFile(const FileFilter& filter) {
  return filter.pattern == QLatin1String("*.*") || filter.pattern == QLatin1String("*");
}

// The pattern is appended even if the name already shows it: "Log (*.bin)" with "*.bin" becomes
// "Log (*.bin) (*.bin)", and Qt reads the last pair.
QString QtFilterText(const FileFilter& filter) {
  if (MeansEveryFile(filter)) return filter.name + QLatin1String(" (*)");
  return filter.name + QLatin1String(" (") + filter.pattern + QLatin1Char(')');
}

std::optional<ChosenFile> Run(QWidget* parent, const FileDialog& dialog, bool save) {
  auto qt_dialog = MakeFileDialog(parent, dialog, save);
  if (qt_dialog->exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = qt_dialog->selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return ChosenFile{files.first(), ConfirmedFilterIndex(*qt_dialog, dialog)};
}

}  // namespace

std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* parent, const FileDialog& dialog, bool save) {
  auto qt_dialog = std::make_unique<QFileDialog>(parent);
  qt_dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  qt_dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Accepts names that do not exist, also when opening.
  qt_dialog->setFileMode(QFileDialog::AnyFile);
  qt_dialog->setOption(QFileDialog::DontConfirmOverwrite, !(save && dialog.OverwritePrompt));
  qt_dialog->setDefaultSuffix(QString());

  QStringList qt_filters;
  for (const FileFilter& filter : dialog.Filters) qt_filters << QtFilterText(filter);
  qt_dialog->setNameFilters(qt_filters);
  // This combo box belongs to Qt's own dialog, hence the non-native option above. If it is not
  // found, the entries keep their longer Qt text.
  if (auto* combo = qt_dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
    for (int i = 0; i < dialog.Filters.size() && i < combo->count(); ++i) {
      combo->setItemText(i, dialog.Filters[i].name);
    }
  }
  if (dialog.FilterIndex >= 0 && dialog.FilterIndex < dialog.Filters.size()) {
    // Selected by the shown name, so this has to come after the entries were renamed.
    qt_dialog->selectNameFilter(dialog.Filters[dialog.FilterIndex].name);
  }

  if (!dialog.InitialDir.isEmpty()) qt_dialog->setDirectory(dialog.InitialDir);
  if (!dialog.FileName.isEmpty()) qt_dialog->selectFile(dialog.FileName);
  return qt_dialog;
}

int ConfirmedFilterIndex(const QFileDialog& qt_dialog, const FileDialog& dialog) {
  const QString selected = qt_dialog.selectedNameFilter();
  for (int i = 0; i < dialog.Filters.size(); ++i) {
    // Matches the renamed entry or the full Qt text, whichever the dialog reports. Of two entries
    // with equal names the first wins.
    if (dialog.Filters[i].name == selected || QtFilterText(dialog.Filters[i]) == selected) return i;
  }
  return dialog.FilterIndex;
}

std::optional<ChosenFile> QtFileChooser::OpenFile(QWidget* parent, const FileDialog& dialog) {
  return Run(parent, dialog, false);
}

std::optional<ChosenFile> QtFileChooser::SaveFile(QWidget* parent, const FileDialog& dialog) {
  return Run(parent, dialog, true);
}

}  // namespace tessellog
