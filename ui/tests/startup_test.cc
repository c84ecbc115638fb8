// Start-up (InitForm with the store and the command line) and shutdown
// (DoneForm).
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>

#include "ui/controls.h"
#include "ui/tests/form_test.h"
#include "ui/window_frame.h"

namespace tessellog::uitest {
namespace {

using StartupTest = FormTest;

TEST_F(StartupTest, FirstStartShowsTheClockAndTheDefaults) {
  TForm1& form = Make();
  EXPECT_EQ(form.DayEdit->text(), QStringLiteral("5"));
  EXPECT_EQ(form.MonthEdit->text(), QStringLiteral("3"));
  EXPECT_EQ(form.HourEdit->text(), QStringLiteral("9"));
  EXPECT_EQ(form.MinuteEdit->text(), QStringLiteral("7"));
  EXPECT_EQ(form.Secondedit->text(), QStringLiteral("3"));
  EXPECT_EQ(form.ReduceDataEdit->text(), QStringLiteral("1"));
  EXPECT_EQ(form.MaxShocksEdit->text(), QStringLiteral("1023"));
  EXPECT_FALSE(form.Use16BitTemp->isChecked());
  // Loading alone leaves the box as stored or at its default. Once the rules run they tick it, as
  // the rows with an argument further down show, so an unticked but enabled box means they have
  // not run.
  EXPECT_TRUE(form.Use16BitTemp->isEnabled()) << "the rules have not run";
  EXPECT_FALSE(form.RunButton->isEnabled());
  EXPECT_FALSE(form.WideFlag());
  EXPECT_EQ(form.DecimalSeparator(), ",");
  EXPECT_EQ(form.size(), QSize(473, 344));
  EXPECT_EQ(Form1, &form);
  EXPECT_TRUE(boxes.calls.empty());
  // StoredDword opens the key without creating it, so no value here means that neither loading nor
  // this check has written to the store.
  EXPECT_FALSE(StoredDword(*store, "TopPos").has_value()) << "loading creates no key";
}

TEST_F(StartupTest, StoredSettingsReplaceClockAndPosition) {
  // The complete key goes in first because a single missing value makes loading stop with a
  // message. The lines below then overwrite only the values under test, with ones that differ from
  // the fixed clock and the defaults.
  PutDefaultKey(*store);
  PutText(*store, "StartMonth", "13");
  PutText(*store, "StartHour", "07");
  PutText(*store, "ReduceData", "123456");
  PutDword(*store, "TopPos", 100);
  PutDword(*store, "LeftPos", 20);
  // Only one character is kept as the separator, so two stored semicolons come back as one.
  PutText(*store, "DecimalSeparator", ";;");
  TForm1& form = Make();
  EXPECT_EQ(form.MonthEdit->text(), QStringLiteral("13")) << "stored texts are not cleaned";
  EXPECT_EQ(form.HourEdit->text(), QStringLiteral("07"));
  EXPECT_EQ(form.ReduceDataEdit->text(), QStringLiteral("123456")) << "nor cut to the limit";
  EXPECT_EQ(form.pos(), QPoint(20, 100));
  EXPECT_EQ(form.DecimalSeparator(), ";");
  // The position is checked on both sides of show(), since showing a window must not move it
  // again.
  form.show();
  EXPECT_EQ(form.pos(), QPoint(20, 100));
  EXPECT_TRUE(boxes.calls.empty());
}

// A window that would hang off the screen's available area is moved just
// inside, by no more than it sticks out; one inside stays where it is.
TEST(KeptInsideTest, MovesAWindowJustInsideOnlyWhenItHangsOff) {
  const QRect screen1024(0, 0, 1024, 768), screen800(0, 0, 800, 600);
  const QRect below_panel(0, 30, 800, 570);  // a panel along the top edge
  struct Case {
    const char* name;
    QRect frame, area;
    QPoint expected;
  };
  // Each axis is handled on its own. At 456, 334 the wide layout ends at 977 and 847: on 1024 x
  // 768 only the bottom is over, by 79, so y becomes 255, while on 800 x 600 it sticks out by 177
  // and 247, giving 279, 87. Ending exactly at 1024 and 768 counts as inside. When the window is
  // larger than the area, the top left corner wins. The area need not start at zero, as the second
  // screen shows.
  const Case cases[] = {
      {"inside", {456, 334, 481, 377}, screen1024, {456, 334}},
      {"touching the edges", {543, 391, 481, 377}, screen1024, {543, 391}},
      {"wide layout at the default position", {456, 334, 521, 513}, screen1024, {456, 255}},
      {"wide layout on 800 x 600", {456, 334, 521, 513}, screen800, {279, 87}},
      {"off the left and top", {-20, -5, 481, 377}, screen800, {0, 0}},
      {"under a panel", {10, 10, 481, 377}, below_panel, {10, 30}},
      {"larger than the area", {100, 100, 900, 700}, screen800, {0, 0}},
      {"on a second screen", {1100, 700, 481, 377}, QRect(1024, 0, 1280, 1024), {1100, 647}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KeptInside(c.frame, c.area), c.expected);
  }
}

TEST_F(StartupTest, StoredPositionOffTheScreenIsMovedJustInside) {
  // The tests' screen: 1280 x 1024, no window frames.
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_EQ(area, QRect(0, 0, 1280, 1024));
  PutDefaultKey(*store);
  PutDword(*store, "TopPos", 900);
  // A negative position is stored as its 32-bit pattern and has to be read back as signed. Read as
  // unsigned it would lie far to the right, and the window would end up at the right edge instead
  // of at 0.
  PutDword(*store, "LeftPos", static_cast<std::uint32_t>(-20));
  TForm1& form = Make();
  // From 900 the window of height 344 would end at 1244, which is 220 too low, so it moves up to
  // 680. With no window frames, pos() and the frame's corner are the same point.
  EXPECT_EQ(form.pos(), QPoint(0, 1024 - 344));
  form.show();
  EXPECT_EQ(form.pos(), QPoint(0, 1024 - 344));

  // The wide layout, larger, stored where the standard one would fit.
  made.reset();  // saves its settings first
  // These values must be written after the old form is gone, because its closing save would
  // overwrite them. At 600 the standard height of 344 ends at 944 and fits, but the wide one of
  // 513 ends at 1113, so y becomes 511. This shows that the check uses the size after the layout
  // is applied. The right edge, 700 + 521 = 1221, fits and x stays.
  PutDword(*store, "TopPos", 600);
  PutDword(*store, "LeftPos", 700);
  PutDword(*store, "Wide", 1);
  TForm1& wide = Make();
  EXPECT_EQ(wide.frameGeometry(), QRect(700, 1024 - 513, 521, 513));
}

// The argument is made absolute first: the settings keep it, and the next
// start may come from another folder.
TEST_F(StartupTest, FirstArgumentNamesTheLogAndTheOutput) {
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(TextFromBytes(dir.path())));
  // Read back rather than taken from dir.path(), as the system may report the folder differently,
  // for instance with symbolic links resolved, and the form builds its paths from this spelling.
  const QString here = QDir::currentPath();
  struct Case {
    QStringList arguments;
    QString infile;
    QString outfile;
    QString folder;
  };
  // Only the last dot of the file name starts the extension: the dot in logs.old is left alone,
  // and trip.2024.bin becomes trip.2024.txt. A name without an extension gets .txt appended.
  // Doubled slashes and a leading ./ are cleaned away, and arguments after the first are ignored.
  // The last row is also what the check after the loop expects to find stored.
  const Case cases[] = {
      {{"trip"}, here + "/trip", here + "/trip.txt", here + "/"},
      {{"logs.old/trip"},
       here + "/logs.old/trip",
       here + "/logs.old/trip.txt",
       here + "/logs.old/"},
      {{"trip.2024.bin"}, here + "/trip.2024.bin", here + "/trip.2024.txt", here + "/"},
      {{"./build//sample/trip.bin"},
       here + "/build/sample/trip.bin",
       here + "/build/sample/trip.txt",
       here + "/build/sample/"},
      {{"/home/anna/logs/trip.bin", "second.bin", "third"},
       "/home/anna/logs/trip.bin",
       "/home/anna/logs/trip.txt",
       "/home/anna/logs/"},
      {{"my trip.bin"}, here + "/my trip.bin", here + "/my trip.txt", here + "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.infile.toStdString());
    // Make closes the form of the previous row, which saves its names to the shared store. Every
    // row after the first therefore also shows that the argument replaces names already stored.
    TForm1& form = Make(c.arguments);
    EXPECT_EQ(form.InFile->text(), c.infile);
    EXPECT_EQ(form.Outfile->text(), c.outfile);
    EXPECT_EQ(form.OpenDialog.InitialDir, c.folder);
    EXPECT_EQ(form.OpenDialog.FileName, c.infile);
    EXPECT_FALSE(form.RunButton->isEnabled()) << "no such file";
  }
  made.reset();
  EXPECT_EQ(StoredText(*store, "InFile"), (here + "/my trip.bin").toStdString());
  // The working directory belongs to the whole process, so it is put back for the tests that
  // follow.
  QDir::setCurrent(before);
}

TEST_F(StartupTest, ArgumentNamingAnExistingLogEnablesTheRunButton) {
  // An empty file is enough: the button depends on the log being there, not on what it holds.
  const QString log = WriteFile("trip.bin", "");
  TForm1& form = Make({log});
  EXPECT_TRUE(form.RunButton->isEnabled());
  EXPECT_EQ(form.Outfile->text(), PathOf("trip.txt"));
}

TEST_F(StartupTest, ArgumentThatChangesTheFileNamesRunsTheRulesAfterLoading) {
  const QString log = WriteFile("trip.bin", "");
  struct Case {
    const char* name;
    QStringList arguments;
    const char* stored_infile;
    const char* stored_outfile;
    bool sixteen_bit_after;
  };
  const std::string in = log.toStdString();
  const std::string out = PathOf("trip.txt").toStdString();
  // The stored 16BitTemp of 0 serves as a marker: it stays off after plain loading and turns on
  // when the rules run. They run only if the argument really changes the names, so the last row,
  // which stores the same names beforehand, leaves it off. The c_str() pointers stay valid because
  // in and out outlive the table.
  const Case cases[] = {
      {"no argument", {}, "", "", false},
      {"argument changes InFile", {log}, "", "", true},
      {"argument equals the stored names", {log}, in.c_str(), out.c_str(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The form holds a bare pointer to the store and saves through it while closing, so it must go
    // before the store is replaced.
    made.reset();
    store = MakeMemoryKeyStore();
    PutDefaultKey(*store);
    PutText(*store, "InFile", c.stored_infile);
    PutText(*store, "Outfile", c.stored_outfile);
    PutDword(*store, "16BitTemp", 0);
    TForm1& form = Make(c.arguments);
    EXPECT_EQ(form.Use16BitTemp->isChecked(), c.sixteen_bit_after);
  }
}

TEST_F(StartupTest, StoredWideFlagAppliesTheWideLayoutAndIsSavedAgain) {
  PutDefaultKey(*store);
  PutDword(*store, "Wide", 1);
  TForm1& form = Make();
  EXPECT_TRUE(form.WideFlag());
  // isVisibleTo tells whether the button would appear once the form is shown, so the layout can be
  // checked before show().
  EXPECT_TRUE(form.SimpleRunButton->isVisibleTo(&form));
  EXPECT_FALSE(form.RunButton->isVisibleTo(&form));
  EXPECT_EQ(form.ParameterBox->geometry(), QRect(224, 16, 273, 433));
  form.show();
  form.move(30, 40);
  made.reset();
  EXPECT_EQ(StoredDword(*store, "Wide"), 1u);
  EXPECT_EQ(StoredDword(*store, "TopPos"), 40u);
  EXPECT_EQ(StoredDword(*store, "LeftPos"), 30u);
}

TEST_F(StartupTest, EmptyStoredSeparatorBecomesTheDefault) {
  PutDefaultKey(*store);
  PutText(*store, "DecimalSeparator", "");
  TForm1& form = Make();
  EXPECT_EQ(form.DecimalSeparator(), ",");
  made.reset();
  EXPECT_EQ(StoredText(*store, "DecimalSeparator"), ",");
}

TEST_F(StartupTest, FailedLoadIsShownBeforeTheWindowAndSkipsTheLaterSteps) {
  PutDefaultKey(*store, {"IncludeTemp"});
  // Stored as 0 so that an unticked box below proves this value was read before the missing one
  // stopped the loading.
  PutDword(*store, "IncludePos", 0);
  PutText(*store, "DecimalSeparator", "");
  PutDword(*store, "Wide", 1);
  PutText(*store, "StartMonth", "11");
  TForm1& form = Make({PathOf("trip.bin")});
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].kind, BoxCall::kDefault);
  EXPECT_EQ(boxes.calls[0].text, QStringLiteral("Konnte Daten für 'IncludeTemp' nicht holen"));
  EXPECT_FALSE(boxes.calls[0].window_visible);
  EXPECT_EQ(boxes.calls[0].status, QStringLiteral("Tessellog 2.2")) << "Form1 was set";
  // Loaded before the failure: applied.
  EXPECT_EQ(form.MonthEdit->text(), QStringLiteral("11"));
  EXPECT_FALSE(form.usePos->isChecked());
  // The separator default, the argument and the wide layout: skipped.
  EXPECT_EQ(form.DecimalSeparator(), "");
  EXPECT_TRUE(form.InFile->text().isEmpty());
  EXPECT_FALSE(form.WideFlag());
  EXPECT_FALSE(form.SimpleRunButton->isVisibleTo(&form));
  EXPECT_EQ(form.size(), QSize(473, 344));
  // The window is usable, and the next save makes the key whole again.
  made.reset();
  // Saving writes the state of the form, not what was read. The missing value returns from its
  // ticked box, and the stored Wide of 1 becomes 0 because the wide layout was never applied.
  EXPECT_EQ(StoredDword(*store, "IncludeTemp"), 1u);
  EXPECT_EQ(StoredDword(*store, "Wide"), 0u);
  EXPECT_EQ(StoredText(*store, "DecimalSeparator"), "");
}

TEST_F(StartupTest, ClosingSavesEverySetting) {
  Make();
  // One box is changed from its default, so the 0 expected below can only come from the control
  // itself.
  made->useTemp->setChecked(false);
  made.reset();
  EXPECT_EQ(StoredDword(*store, "TopPos"), 334u);
  EXPECT_EQ(StoredDword(*store, "LeftPos"), 456u);
  EXPECT_EQ(StoredText(*store, "InFile"), "");
  EXPECT_EQ(StoredText(*store, "StartMonth"), "3");
  EXPECT_EQ(StoredText(*store, "StartSecond"), "3");
  EXPECT_EQ(StoredText(*store, "MaxShocks"), "1023");
  EXPECT_EQ(StoredText(*store, "DecimalSeparator"), ",");
  EXPECT_EQ(StoredDword(*store, "IncludeTemp"), 0u);
  EXPECT_EQ(StoredDword(*store, "IncludeLum"), 1u);
  EXPECT_EQ(StoredDword(*store, "16BitTemp"), 0u);
  EXPECT_EQ(StoredDword(*store, "Wide"), 0u);
  EXPECT_TRUE(boxes.calls.empty());
  EXPECT_EQ(Form1, nullptr);
}

TEST_F(StartupTest, FailedSaveAtExitIsShownAfterTheWindowVanished) {
  // Replaced before Make, which hands the form a pointer to whatever store is current.
  store = std::make_unique<RefusingKeyStore>();
  Make();
  made->show();
  made.reset();
  // A single message covers both ends of the run: loading from a key that cannot be opened stays
  // silent, and saving stops at the first value it cannot set.
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].kind, BoxCall::kDefault);
  EXPECT_EQ(boxes.calls[0].text, QStringLiteral("Konnte Daten für 'TopPos' nicht setzen"));
  EXPECT_FALSE(boxes.calls[0].window_visible);
}

}  // namespace
}  // namespace tessellog::uitest
