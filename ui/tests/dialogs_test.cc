// The real boxes and choosers, built without being shown.
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "test_support/file_contents.h"
#include "ui/choosers.h"
#include "ui/message_boxes.h"
#include "ui/tests/form_test.h"

namespace tessellog::uitest {
namespace {

TEST(MessageBoxTest, ErrorBoxIsTitledFehlerWithOneOkButton) {
  auto box = MakeErrorBox(QStringLiteral("Logdatei kann nicht geöffnet werden!"));
  EXPECT_EQ(box->windowTitle(), QStringLiteral("Fehler"));
  EXPECT_EQ(box->icon(), QMessageBox::Critical);
  EXPECT_EQ(box->text(), QStringLiteral("Logdatei kann nicht geöffnet werden!"));
  // Stops the test here on a wrong count, because the lines below index the first button.
  ASSERT_EQ(box->buttons().size(), 1);
  EXPECT_EQ(box->buttons()[0]->text(), QStringLiteral("OK"));
  EXPECT_EQ(box->defaultButton(), box->buttons()[0]);
  // With the one button as escape button too, the Escape key closes the box just as OK does.
  EXPECT_EQ(box->escapeButton(), box->buttons()[0]);
  EXPECT_TRUE(box->isModal());
  EXPECT_EQ(box->parentWidget(), nullptr);
}

// The message goes in without a full stop and must come out with exactly one.
TEST(MessageBoxTest, DefaultErrorBoxAddsAFullStopUnderTheApplicationTitle) {
  auto box = MakeDefaultErrorBox(QStringLiteral("Lesen nach Dateiende (EOF)"));
  EXPECT_EQ(box->windowTitle(), QStringLiteral("Brindlework Tessellog"));
  EXPECT_EQ(box->icon(), QMessageBox::Critical);
  EXPECT_EQ(box->text(), QStringLiteral("Lesen nach Dateiende (EOF)."));
  ASSERT_EQ(box->buttons().size(), 1);
  EXPECT_EQ(box->buttons()[0]->text(), QStringLiteral("OK"));
  EXPECT_EQ(box->escapeButton(), box->buttons()[0]);
}

// One pixel of tolerance covers integer halving. On a screen 801 wide, a box 300 wide starts at
// (801 - 300) / 2 = 250 and has its centre at 399, while the screen's centre is 400.
TEST(MessageBoxTest, ErrorBoxIsCentredOnTheScreen) {
  auto box = MakeErrorBox(QStringLiteral("Ausgabedatei kann nicht erstellt werden!"));
  // show() returns at once, where exec() would wait for somebody to press the button.
  box->show();
  const QRect screen = box->screen()->availableGeometry();
  const QPoint centre = box->frameGeometry().center();
  EXPECT_LE(std::abs(centre.x() - screen.center().x()), 1);
  EXPECT_LE(std::abs(centre.y() - screen.center().y()), 1);
  box->hide();
}

// The order of the filters matters: the tests select them by position, counted from 0, so 0 is the
// log files and 1 is all files.
FileDialog LogDialog() {
  FileDialog dialog;
  dialog.Filters = {{QStringLiteral("Log-Dateien (*.bin)"), QStringLiteral("*.bin")},
                    {QStringLiteral("Alle Dateien (*.*)"), QStringLiteral("*.*")}};
  return dialog;
}

// The names the dialog lists in its folder once the folder is read. The
// model reads it on a thread of its own and says so when it is done; the
// name chosen in the dialog is listed before, at once. Its signal comes
// through the event loop, which nothing has run since the dialog was made.
QStringList ListedNames(QFileDialog& dialog) {
  auto* model = dialog.findChild<QFileSystemModel*>();
  // An empty list makes the callers' comparisons fail, so a missing model shows up as a test
  // failure and not as a crash.
  if (model == nullptr) return {};
  QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
  const QModelIndex root = model->index(dialog.directory().absolutePath());
  // The result is dropped on purpose: after 5 seconds without success the list is read as it
  // stands, and the caller's comparison reports what is absent. A folder with no entries would use
  // up the whole time, since at least one row is required.
  static_cast<void>(QTest::qWaitFor(
      [&] { return !loaded.isEmpty() && !model->canFetchMore(root) && model->rowCount(root) > 0; },
      5000));
  // Events go on being handled for another 50 ms, so changes to rows or flags that arrive just
  // after the condition held are still seen.
  QTest::qWait(50);
  QStringList names;
  for (int row = 0; row < model->rowCount(root); ++row) {
    const QModelIndex index = model->index(row, 0, root);
    // Entries that do not pass the name filter are hidden or greyed out.
    if (model->flags(index) & Qt::ItemIsEnabled) names << model->fileName(index);
  }
  // Sorted, so that the expected lists do not depend on the order in which the model holds its
  // rows.
  names.sort();
  return names;
}

// Taken literally as a wildcard, "*.*" asks for a dot in the name; the file "noext" checks that
// the all-files filter lists it all the same.
TEST(FileChooserTest, FilterNamesAreShownExactlyAndAllFilesListsNamesWithoutADot) {
  testing::ScratchFolder scratch;
  for (const char* name : {"a.bin", "b.txt", "noext"}) testing::WriteFile(scratch.Path(name), "");
  const QDir folder(QString::fromStdString(scratch.path()));
  FileDialog dialog = LogDialog();
  dialog.InitialDir = folder.path() + QLatin1Char('/');
  dialog.FileName = folder.filePath(QStringLiteral("a.bin"));
  auto qt_dialog = MakeFileDialog(nullptr, dialog, false);
  auto* combo = qt_dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->itemText(0), QStringLiteral("Log-Dateien (*.bin)"));
  EXPECT_EQ(combo->itemText(1), QStringLiteral("Alle Dateien (*.*)"));
  EXPECT_EQ(qt_dialog->selectedNameFilter(), QStringLiteral("Log-Dateien (*.bin)"));
  // The filter in force must leave out "b.txt" and "noext", which lie in the same folder.
  EXPECT_EQ(ListedNames(*qt_dialog), QStringList({"a.bin"}));
  EXPECT_EQ(qt_dialog->directory().absolutePath(), QDir(folder.path()).absolutePath());

  // The same request with only the filter changed, so the longer list below comes from the filter
  // alone.
  dialog.FilterIndex = 1;
  auto all_files = MakeFileDialog(nullptr, dialog, false);
  EXPECT_EQ(all_files->selectedNameFilter(), QStringLiteral("Alle Dateien (*.*)"));
  // The way back: the filter selected in the dialog must yield the index that went in.
  EXPECT_EQ(ConfirmedFilterIndex(*all_files, dialog), 1);
  EXPECT_EQ(ListedNames(*all_files), QStringList({"a.bin", "b.txt", "noext"}));
}

TEST(FileChooserTest, OpenAcceptsAnyNameSaveAsksBeforeOverwriting) {
  FileDialog dialog = LogDialog();
  auto open = MakeFileDialog(nullptr, dialog, false);
  EXPECT_EQ(open->acceptMode(), QFileDialog::AcceptOpen);
  // AnyFile lets the user confirm a name that does not exist, even when opening.
  EXPECT_EQ(open->fileMode(), QFileDialog::AnyFile);
  // Without a default suffix, a name typed without an extension comes back as it was typed.
  EXPECT_TRUE(open->defaultSuffix().isEmpty());
  // Qt's own dialog is needed for the lookups of "fileTypeCombo" and the file system model in
  // these tests: they are child objects that a native dialog does not offer.
  EXPECT_TRUE(open->testOption(QFileDialog::DontUseNativeDialog));

  dialog.OverwritePrompt = true;
  auto save = MakeFileDialog(nullptr, dialog, true);
  EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
  // The option is a negative one: left unset, it means that Qt asks before overwriting.
  EXPECT_FALSE(save->testOption(QFileDialog::DontConfirmOverwrite));
  EXPECT_TRUE(save->defaultSuffix().isEmpty());
}

}  // namespace
}  // namespace tessellog::uitest
