// How the fields and buttons take input: change events, length limits,
// lower case, Enter, the leave rule, and field colours.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

#include "ui/controls.h"
#include "ui/tests/form_test.h"

namespace tessellog::uitest {
namespace {

using InputTest = FormTest;

// Use16BitTemp serves as a probe. The test unticks it by hand, and a tick that comes back proves
// that a handler ran. It has to be unticked again before the last step, or the second run would
// leave no trace.
TEST_F(InputTest, ChangeHandlerRunsExactlyWhenTheTextChanges) {
  TForm1& form = Make();
  form.Use16BitTemp->setChecked(false);
  // The enabling rules tick Use16BitTemp again whenever they run.
  form.InFile->SetText(form.InFile->text());
  // The field was set to the text it already held, so no change was reported and the probe stays
  // unticked.
  EXPECT_FALSE(form.Use16BitTemp->isChecked()) << "an equal text runs nothing";
  form.InFile->SetText(QStringLiteral("x.bin"));
  EXPECT_TRUE(form.Use16BitTemp->isChecked()) << "a different text runs the rules at once";
  form.Use16BitTemp->setChecked(false);
  form.SetText(TextField::Outfile, "x.txt");
  EXPECT_TRUE(form.Use16BitTemp->isChecked());
}

TEST_F(InputTest, CheckBoxHandlerRunsExactlyWhenTheStateChanges) {
  TForm1& form = Make();
  form.Use16BitTemp->setChecked(false);
  // useDate starts out ticked, so this call changes nothing and must not reach the handler.
  form.SetChecked(CheckBox::useDate, true);
  EXPECT_FALSE(form.Use16BitTemp->isChecked()) << "an equal state runs nothing";
  form.SetChecked(CheckBox::useDate, false);
  EXPECT_TRUE(form.Use16BitTemp->isChecked());
  // The same handler run also applies the enabling rule: without the date in the output, the day
  // field is disabled.
  EXPECT_FALSE(form.DayEdit->isEnabled());
}

TEST_F(InputTest, LengthLimitBoundsTypingOnly) {
  TForm1& form = Make();
  ShowActive();
  struct Case {
    Field* field;
    const char* typed;
    const char* expected;
  };
  // The limits are 4 for ReduceDataEdit and 2 for DayEdit, so the last digit typed is dropped in
  // both. InFile has no limit and takes the whole path.
  const Case cases[] = {
      {form.ReduceDataEdit, "12345", "1234"},
      {form.DayEdit, "123", "12"},
      {form.InFile, "/a/very/long/name/of/a/log/file/that/goes/on/and/on.bin",
       "/a/very/long/name/of/a/log/file/that/goes/on/and/on.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field->objectName().toStdString());
    FocusByMouse(c.field);
    // The typed text must replace the starting text. ReduceDataEdit starts with "1", which would
    // otherwise take up one of its four places.
    c.field->selectAll();
    QTest::keyClicks(c.field, QString::fromUtf8(c.typed));
    EXPECT_EQ(c.field->text(), QString::fromUtf8(c.expected));
  }
}

TEST_F(InputTest, PastedTextIsCutToTheLimit) {
  TForm1& form = Make();
  ShowActive();
  FocusByMouse(form.MaxShocksEdit);
  form.MaxShocksEdit->SetText(QStringLiteral("12"));
  // With the cursor in front of "12", the result shows where the pasted part went as well as how
  // much of it was taken.
  form.MaxShocksEdit->setCursorPosition(0);
  QApplication::clipboard()->setText(QStringLiteral("345678"));
  // The limit is 4 and two characters are there already, so two of the six pasted ones fit. "34"
  // goes in before "12" and gives "3412".
  form.MaxShocksEdit->paste();
  EXPECT_EQ(form.MaxShocksEdit->text(), QStringLiteral("3412"));
}

TEST_F(InputTest, ProgramTextStaysWholeAndCanBeShortenedButNotLengthened) {
  TForm1& form = Make();
  ShowActive();
  // The limit of this field is 4, but it binds typing and pasting, not SetText, so all seven
  // characters stay.
  form.SetText(TextField::StretchLumEdit, "1234567");
  EXPECT_EQ(form.StretchLumEdit->text(), QStringLiteral("1234567"));
  FocusByMouse(form.StretchLumEdit);
  form.StretchLumEdit->setCursorPosition(7);
  QTest::keyClick(form.StretchLumEdit, Qt::Key_8);
  EXPECT_EQ(form.StretchLumEdit->text(), QStringLiteral("1234567"));
  form.StretchLumEdit->setCursorPosition(3);
  // Deleting is allowed above the limit. Backspace at position 3 removes the "3", which leaves
  // "124567" with the cursor at 2.
  QTest::keyClick(form.StretchLumEdit, Qt::Key_Backspace);
  EXPECT_EQ(form.StretchLumEdit->text(), QStringLiteral("124567"));
  EXPECT_EQ(form.StretchLumEdit->cursorPosition(), 2) << "the cursor stays where it was";
  QTest::keyClick(form.StretchLumEdit, Qt::Key_9);
  EXPECT_EQ(form.StretchLumEdit->text(), QStringLiteral("124567")) << "still above the limit";
  // Typing over a selection first frees the space it took, so the field is back under its limit.
  // Four of the five digits fit and the "5" is dropped.
  form.StretchLumEdit->selectAll();
  QTest::keyClicks(form.StretchLumEdit, QStringLiteral("98765"));
  EXPECT_EQ(form.StretchLumEdit->text(), QStringLiteral("9876"));
}

TEST_F(InputTest, NumberFieldsTakeLettersInLowerCaseFileNamesKeepTheirCase) {
  TForm1& form = Make();
  ShowActive();
  FocusByMouse(form.TransportMaxEdit);
  form.TransportMaxEdit->selectAll();
  QTest::keyClicks(form.TransportMaxEdit, QStringLiteral("AbC"));
  EXPECT_EQ(form.TransportMaxEdit->text(), QStringLiteral("abc"));
  // Lower case applies to text set by the program too, not just to keys and pasted text.
  form.SetText(TextField::HourEdit, "XY");
  EXPECT_EQ(form.HourEdit->text(), QStringLiteral("xy"));
  form.TransportMaxEdit->clear();
  QApplication::clipboard()->setText(QStringLiteral("Q7"));
  form.TransportMaxEdit->paste();
  EXPECT_EQ(form.TransportMaxEdit->text(), QStringLiteral("q7"));

  FocusByMouse(form.InFile);
  QTest::keyClicks(form.InFile, QStringLiteral("/Logs/Trip.BIN"));
  form.SetText(TextField::Outfile, "/Logs/Trip.TXT");
#ifdef _WIN32
  // File name fields are lowered on Windows only. Elsewhere two names that differ in case can be
  // two files, so the case has to survive.
  EXPECT_EQ(form.InFile->text(), QStringLiteral("/logs/trip.bin"));
  EXPECT_EQ(form.Outfile->text(), QStringLiteral("/logs/trip.txt"));
#else
  EXPECT_EQ(form.InFile->text(), QStringLiteral("/Logs/Trip.BIN"));
  EXPECT_EQ(form.Outfile->text(), QStringLiteral("/Logs/Trip.TXT"));
#endif
}

TEST_F(InputTest, EnterPressesOnlyTheFocusedButton) {
  // The log given on the command line enables RunButton and leads to the output name trip.txt.
  // Whether that file exists tells if a run took place.
  const QString log = WriteFile("trip.bin", Records({{255, 255, 255, 255}}));
  TForm1& form = Make({log});
  ShowActive();
  ASSERT_TRUE(form.RunButton->isEnabled());
  const QString output = PathOf("trip.txt");
  // Both Enter keys are tried on one field and on one check box, since Qt reports them as
  // different keys.
  for (QWidget* control : std::initializer_list<QWidget*>{form.ReduceDataEdit, form.useDate}) {
    control->setFocus(Qt::TabFocusReason);
    QTest::keyClick(control, Qt::Key_Return);
    QTest::keyClick(control, Qt::Key_Enter, Qt::KeypadModifier);
  }
  EXPECT_FALSE(QFile::exists(output)) << "Enter in a field or on a box runs nothing";

  form.FileOpenButton->setFocus(Qt::TabFocusReason);
  QTest::keyClick(form.FileOpenButton, Qt::Key_Return);
  // No answer is queued, so both choosers are cancelled and the file names used by the run below
  // stay as they were.
  EXPECT_EQ(chooser.opened.size(), 1u);
  form.BitBtn1->setFocus(Qt::TabFocusReason);
  QTest::keyClick(form.BitBtn1, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(chooser.saved.size(), 1u);
  form.RunButton->setFocus(Qt::TabFocusReason);
  QTest::keyClick(form.RunButton, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_FALSE(QFile::exists(output)) << "not with Ctrl held";
  QTest::keyClick(form.RunButton, Qt::Key_Return);
  EXPECT_TRUE(QFile::exists(output));
}

TEST_F(InputTest, FieldEnteredByKeyboardHasItsTextSelectedByMouseNot) {
  TForm1& form = Make();
  ShowActive();
  form.TransportDelayEdit->setFocus(Qt::TabFocusReason);
  QTest::keyClick(form.TransportDelayEdit, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), form.TransportThresholdEdit);
  // The new text is set while this field has the focus, so the way back with Shift+Tab also leaves
  // a changed field.
  form.TransportThresholdEdit->SetText(QStringLiteral("77"));
  QTest::keyClick(form.TransportThresholdEdit, Qt::Key_Backtab);
  // "60" is the starting value of TransportDelayEdit; all of it is selected because the focus came
  // by key.
  EXPECT_EQ(form.TransportDelayEdit->selectedText(), QStringLiteral("60"));
  QTest::mouseClick(form.MaxShocksEdit, Qt::LeftButton);
  EXPECT_EQ(QApplication::focusWidget(), form.MaxShocksEdit);
  EXPECT_TRUE(form.MaxShocksEdit->selectedText().isEmpty());
}

// Leaving a start field rewrites all five; the one entered by Tab or
// Shift+Tab still has its whole text selected, so typed digits replace it.
TEST_F(InputTest, StartFieldEnteredByTabHasItsWholeTextSelectedAfterTheLeaveRule) {
  PutDefaultKey(*store);
  // The stored month has to be in place before Make, which fills the fields while it builds the
  // window.
  PutText(*store, "StartMonth", "13");  // leaving the day rewrites it to 12
  TForm1& form = Make();
  ShowActive();
  form.DayEdit->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(form.DayEdit->selectedText(), QStringLiteral("5"));
  // The "5" is selected, so the typed "3" replaces it instead of making "53".
  QTest::keyClicks(form.DayEdit, QStringLiteral("3"));
  QTest::keyClick(form.DayEdit, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), form.MonthEdit);
  // The rule for the day field corrects the month from 13 to 12 just as the month gets the focus.
  // Setting a text drops the selection in a line edit, so it has to be selected again after the
  // rewrite.
  EXPECT_EQ(form.MonthEdit->selectedText(), QStringLiteral("12"));
  QTest::keyClicks(form.MonthEdit, QStringLiteral("4"));
  EXPECT_EQ(form.MonthEdit->text(), QStringLiteral("4"));
  QTest::keyClick(form.MonthEdit, Qt::Key_Backtab);
  ASSERT_EQ(QApplication::focusWidget(), form.DayEdit);
  EXPECT_EQ(form.DayEdit->selectedText(), QStringLiteral("3")) << "left as it was, still selected";
  QTest::keyClicks(form.DayEdit, QStringLiteral("2"));
  QTest::keyClick(form.DayEdit, Qt::Key_Tab);
  // In this round the month is valid and keeps its value, yet it must still arrive fully selected.
  EXPECT_EQ(form.MonthEdit->selectedText(), QStringLiteral("4"));
  EXPECT_EQ(form.DayEdit->text(), QStringLiteral("2"));
}

TEST_F(InputTest, LeavingAFieldForAnotherControlRunsItsRule) {
  TForm1& form = Make();
  ShowActive();
  FocusByMouse(form.ReduceDataEdit);
  form.ReduceDataEdit->SetText(QStringLiteral("1a2"));
  QTest::keyClick(form.ReduceDataEdit, Qt::Key_Tab);
  // The leave rule drops what is not a digit, so "1a2" becomes "12".
  EXPECT_EQ(form.ReduceDataEdit->text(), QStringLiteral("12"));

  // A mouse click on a control moves the focus the same way.
  form.TransportDelayEdit->SetText(QStringLiteral("x"));
  FocusByMouse(form.TransportDelayEdit);
  FocusByMouse(form.usePos);
  // Nothing is left of "x" once the letter is gone, and the field falls back to "0".
  EXPECT_EQ(form.TransportDelayEdit->text(), QStringLiteral("0"));
}

TEST_F(InputTest, LosingActivationOrBeingDisabledLeavesNoField) {
  TForm1& form = Make();
  ShowActive();
  FocusByMouse(form.MonthEdit);
  // 77 is no valid month, so a leave rule that ran by mistake would show as a changed text.
  form.MonthEdit->SetText(QStringLiteral("77"));

  // Another window (a chooser, a message box, another program) becomes
  // active, then this one again.
  QWidget other;
  other.show();
  QApplication::setActiveWindow(&other);
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_EQ(form.MonthEdit->text(), QStringLiteral("77"));
  other.hide();
  ShowActive();
  EXPECT_EQ(QApplication::focusWidget(), form.MonthEdit);
  EXPECT_EQ(form.MonthEdit->text(), QStringLiteral("77"));

  // Disabling the window moves the focus away from the field.
  form.setEnabled(false);
  form.setEnabled(true);
  EXPECT_EQ(form.MonthEdit->text(), QStringLiteral("77"));
  // The corrected month would be kept under StartMonth, so its absence is a second sign that the
  // rule did not run.
  EXPECT_FALSE(StoredText(*store, "StartMonth").has_value()) << "nothing saved, nothing left";
}

TEST_F(InputTest, EnabledFieldsHaveTheWindowColourDisabledOnesAnInactiveOne) {
  TForm1& form = Make();
  // Taken from the application's palette for this kind of widget, not from the field's own, so
  // that the reference does not depend on what the form sets.
  const QColor window_colour = QApplication::palette(form.HourEdit).color(QPalette::Base);
  EXPECT_EQ(form.HourEdit->palette().color(QPalette::Base), window_colour);
  form.useTime->setChecked(false);
  const QColor inactive = form.HourEdit->palette().color(QPalette::Disabled, QPalette::Base);
  EXPECT_NE(inactive, window_colour);
  // The inactive colour is stored for the active state as well, so it is the field's palette that
  // changes. Ticking useTime again must therefore put the window colour back, which the last check
  // covers.
  EXPECT_EQ(form.HourEdit->palette().color(QPalette::Active, QPalette::Base), inactive);
  form.useTime->setChecked(true);
  EXPECT_EQ(form.HourEdit->palette().color(QPalette::Active, QPalette::Base), window_colour);
}

}  // namespace
}  // namespace tessellog::uitest
