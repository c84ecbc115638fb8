// The input rules and commands: enabling rules, digit filter, start-field
// check, choosers, Esc, and conversion runs started from the window.
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <functional>

#include "ui/controls.h"
#include "ui/tests/form_test.h"

namespace tessellog::uitest {
namespace {

using RulesTest = FormTest;

// The seven boxes that each stand for a part of the table. useSeconds, CorrectLum and Use16BitTemp
// are left out because the rules treat them as dependants of useTime, useLum and useTemp.
std::vector<QCheckBox*> ColumnBoxes(TForm1& form) {
  return {form.useDate,   form.useTime, form.usePos,  form.useTemp,
          form.useShocks, form.useLum,  form.useTrans};
}

// The twelve fields that take numbers; InFile and Outfile hold file names and stay usable when no
// column is chosen, so they do not belong here.
std::vector<Field*> NumberFields(TForm1& form) {
  return {form.ReduceDataEdit,     form.MaxShocksEdit,
          form.TransportDelayEdit, form.TransportThresholdEdit,
          form.TransportMaxEdit,   form.StretchLumEdit,
          form.StretchTempEdit,    form.DayEdit,
          form.MonthEdit,          form.HourEdit,
          form.MinuteEdit,         form.Secondedit};
}

// Starts from a window whose log exists, so that RunButton is enabled at first and its later
// disabling can only come from the cleared boxes.
TEST_F(RulesTest, AllColumnBoxesClearedDisablesEveryDependentControl) {
  const QString log = WriteFile("trip.bin", Records({{1, 2, 3, 4}}));
  TForm1& form = Make({log});
  ASSERT_TRUE(form.RunButton->isEnabled());
  for (QCheckBox* box : ColumnBoxes(form)) box->setChecked(false);
  // usePos has no handler; a file-name change runs the rules once more.
  form.Outfile->SetText(PathOf("other.txt"));
  // With no column chosen even ReduceDataEdit is disabled, although no single box governs it.
  for (Field* field : NumberFields(form)) {
    SCOPED_TRACE(field->objectName().toStdString());
    EXPECT_FALSE(field->isEnabled());
    // The disabled state must also be visible: the field's background has to differ from the one
    // an active field of the same class gets from the application.
    EXPECT_NE(field->palette().color(QPalette::Base),
              QApplication::palette(field).color(QPalette::Active, QPalette::Base));
  }
  // The dependent boxes lose their tick as well as being disabled, so a run cannot pick up an
  // option whose column is off.
  for (QCheckBox* dependent : {form.useSeconds, form.CorrectLum, form.Use16BitTemp}) {
    EXPECT_FALSE(dependent->isChecked());
    EXPECT_FALSE(dependent->isEnabled());
  }
  EXPECT_FALSE(form.RunButton->isEnabled());
  for (QWidget* usable : std::initializer_list<QWidget*>{form.InFile, form.Outfile,
                                                         form.FileOpenButton, form.BitBtn1}) {
    EXPECT_TRUE(usable->isEnabled());
  }
  // The column boxes themselves stay enabled; otherwise there would be no way back from an empty
  // choice.
  for (QCheckBox* box : ColumnBoxes(form)) EXPECT_TRUE(box->isEnabled());
}

// Clears one governing box at a time and checks both directions: its own dependants are disabled
// and every other number field stays enabled. Ticking it again must undo this.
TEST_F(RulesTest, EachGoverningBoxControlsItsOwnDependants) {
  struct Case {
    CheckBox governing;
    std::vector<TextField> fields;
    std::optional<CheckBox> dependent;
  };
  const Case cases[] = {
      {CheckBox::useTime,
       {TextField::HourEdit, TextField::MinuteEdit, TextField::Secondedit},
       CheckBox::useSeconds},
      {CheckBox::useDate, {TextField::DayEdit, TextField::MonthEdit}, std::nullopt},
      {CheckBox::useTrans,
       {TextField::TransportDelayEdit, TextField::TransportMaxEdit,
        TextField::TransportThresholdEdit},
       std::nullopt},
      {CheckBox::useLum, {TextField::StretchLumEdit}, CheckBox::CorrectLum},
      {CheckBox::useTemp, {TextField::StretchTempEdit}, CheckBox::Use16BitTemp},
      {CheckBox::useShocks, {TextField::MaxShocksEdit}, std::nullopt},
  };
  // Includes ReduceDataEdit, which appears in no case and so must stay enabled throughout. For
  // useDate, for example, DayEdit and MonthEdit are expected to be disabled and the other ten
  // fields enabled.
  const TextField all_fields[] = {TextField::MonthEdit,
                                  TextField::DayEdit,
                                  TextField::HourEdit,
                                  TextField::MinuteEdit,
                                  TextField::Secondedit,
                                  TextField::ReduceDataEdit,
                                  TextField::MaxShocksEdit,
                                  TextField::TransportDelayEdit,
                                  TextField::TransportThresholdEdit,
                                  TextField::TransportMaxEdit,
                                  TextField::StretchLumEdit,
                                  TextField::StretchTempEdit};
  for (const Case& c : cases) {
    TForm1& form = Make();
    SCOPED_TRACE(form.BoxOf(c.governing)->objectName().toStdString());
    form.SetChecked(c.governing, false);
    for (TextField f : all_fields) {
      // A field counts as dependent if the case lists it, so the one comparison below covers both
      // the fields that must change and those that must not.
      const bool dependent = std::find(c.fields.begin(), c.fields.end(), f) != c.fields.end();
      EXPECT_EQ(form.FieldOf(f)->isEnabled(), !dependent)
          << form.FieldOf(f)->objectName().toStdString();
    }
    if (c.dependent) {
      EXPECT_FALSE(form.BoxOf(*c.dependent)->isChecked());
      EXPECT_FALSE(form.BoxOf(*c.dependent)->isEnabled());
    }
    form.SetChecked(c.governing, true);
    for (TextField f : c.fields) EXPECT_TRUE(form.FieldOf(f)->isEnabled());
    // The dependent box comes back ticked, not merely enabled: the rules set it and do not
    // remember an earlier choice.
    if (c.dependent) {
      EXPECT_TRUE(form.BoxOf(*c.dependent)->isChecked());
      EXPECT_TRUE(form.BoxOf(*c.dependent)->isEnabled());
    }
  }
}

// Ticking usePos makes a column available, yet the controls keep the state the last run of the
// rules gave them until something else runs the rules.
TEST_F(RulesTest, UsePosRunsNoRules) {
  const QString log = WriteFile("trip.bin", Records({{1, 2, 3, 4}}));
  TForm1& form = Make({log});
  for (QCheckBox* box : ColumnBoxes(form)) box->setChecked(false);
  form.usePos->setChecked(true);
  EXPECT_FALSE(form.ReduceDataEdit->isEnabled());
  EXPECT_FALSE(form.RunButton->isEnabled());
  // The trailing space makes the name differ from the log's, so that setting the real name again
  // is a change of text and runs the rules with an existing file.
  form.InFile->SetText(log + QStringLiteral(" "));
  form.InFile->SetText(log);
  EXPECT_TRUE(form.ReduceDataEdit->isEnabled());
  EXPECT_TRUE(form.RunButton->isEnabled());
  // Clearing the last column box by usePos leaves RunButton enabled.
  form.usePos->setChecked(false);
  EXPECT_TRUE(form.RunButton->isEnabled());
}

// A user's choice in a dependent box lasts only until the next run of the rules. Tests that need
// such a box unticked therefore have to clear it after their last change of a file name or
// governing box.
TEST_F(RulesTest, DependentBoxesAreTickedAgainWheneverTheRulesRun) {
  TForm1& form = Make();
  for (QCheckBox* dependent : {form.useSeconds, form.CorrectLum, form.Use16BitTemp}) {
    dependent->setChecked(false);
  }
  form.useTrans->setChecked(false);  // any governing box runs the rules
  EXPECT_TRUE(form.useSeconds->isChecked());
  EXPECT_TRUE(form.CorrectLum->isChecked());
  EXPECT_TRUE(form.Use16BitTemp->isChecked());
}

// The rule looks for an existing file and not at its content: the log here is empty and still
// enables the button. A folder of a fitting name does not count.
TEST_F(RulesTest, RunButtonNeedsAnExistingLogFile) {
  const QString log = WriteFile("trip.bin", "");
  QDir(TextFromBytes(dir.path())).mkdir(QStringLiteral("folder.bin"));
  struct Case {
    QString name;
    bool enabled;
  };
  const Case cases[] = {
      {log, true},
      {PathOf("missing.bin"), false},
      {PathOf("folder.bin"), false},
      {QString(), false},
  };
  TForm1& form = Make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    // Puts a different text in first, so that each case's name is a real change whatever the field
    // held before.
    form.InFile->SetText(QStringLiteral("?"));
    form.InFile->SetText(c.name);
    EXPECT_EQ(form.RunButton->isEnabled(), c.enabled);
  }
  // The output name plays no part.
  form.InFile->SetText(log);
  // Changing the output name runs the rules too, but an empty one does not disable the button.
  form.Outfile->SetText(QString());
  EXPECT_TRUE(form.RunButton->isEnabled());
}

// The rules follow each change of the text, without waiting for the field to be left. Until the
// last character is typed the name ends in "t.bi", which does not exist.
TEST_F(RulesTest, TypingTheLogNameEnablesRunButtonWithTheLastKeystroke) {
  const QString log = WriteFile("t.bin", "");
  TForm1& form = Make();
  ShowActive();
  FocusByMouse(form.InFile);
  QTest::keyClicks(form.InFile, log.chopped(1));
  EXPECT_FALSE(form.RunButton->isEnabled());
  QTest::keyClicks(form.InFile, log.right(1));
  EXPECT_TRUE(form.RunButton->isEnabled());
}

// Leaving a field drops everything but digits, and an empty result becomes "0": "a1b2" gives "12",
// "-5" gives "5" and "abc" gives "0". The text is filtered and not converted to a number, so "007"
// keeps its zeros.
TEST_F(RulesTest, DigitFilterOnLeavingANumberField) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "0"}, {"12ab", "12"}, {"a1b2", "12"}, {"-5", "5"}, {"007", "007"}, {"abc", "0"},
  };
  TForm1& form = Make();
  ShowActive();
  // Number fields outside the start date and time. The start fields get a further check on
  // leaving, which would rewrite a value such as "07" as "7".
  for (Field* field : {form.ReduceDataEdit, form.StretchTempEdit, form.TransportMaxEdit}) {
    for (const auto& [before, after] : cases) {
      SCOPED_TRACE(field->objectName().toStdString() + " " + before);
      FocusByMouse(field);
      field->SetText(QString::fromUtf8(before));
      // Moving the focus to another control is what sets off the filter; setting the text alone
      // leaves it as it is.
      FocusByMouse(form.usePos);
      EXPECT_EQ(field->text(), QString::fromUtf8(after));
    }
  }
}

// The texts of the five start fields, as strings so that a case can hold empty, signed or
// zero-padded input.
struct StartFields {
  const char* month;
  const char* day;
  const char* hour;
  const char* minute;
  const char* second;
};

// Leaving one start field checks all five, so every case is run by leaving Secondedit and, where
// possible, MonthEdit, with the same result expected.
TEST_F(RulesTest, StartFieldCheckClampsAllFiveFields) {
  struct Case {
    const char* name;
    StartFields before;
    StartFields after;
    bool month_may_be_left;  // false: the case needs a month that is not filtered
  };
  // The month is brought into 1 to 12 first and then limits the day: month 13 becomes 12, so day
  // 31 may stay, while April cuts 31 to 30 and February cuts 29 to 28. An empty month counts as
  // too small. Hour, minute and second have upper limits of 23, 59 and 59; a negative hour or
  // minute is left as it stands.
  const Case cases[] = {
      {"April has 30 days", {"4", "31", "1", "2", "3"}, {"4", "30", "1", "2", "3"}, true},
      {"no leap years", {"2", "29", "1", "2", "3"}, {"2", "28", "1", "2", "3"}, true},
      {"month 0", {"0", "31", "1", "2", "3"}, {"1", "31", "1", "2", "3"}, true},
      {"month 13", {"13", "31", "1", "2", "3"}, {"12", "31", "1", "2", "3"}, true},
      {"month empty", {"", "5", "1", "2", "3"}, {"1", "5", "1", "2", "3"}, true},
      {"day 0", {"3", "0", "1", "2", "3"}, {"3", "1", "1", "2", "3"}, true},
      {"time too large", {"3", "5", "24", "60", "99"}, {"3", "5", "23", "59", "59"}, true},
      {"leading zero", {"3", "5", "07", "2", "3"}, {"3", "5", "7", "2", "3"}, true},
      {"stored values below the range",
       {"-2", "-1", "-3", "-4", "5"},
       {"1", "1", "-3", "-4", "5"},
       false},
  };
  TForm1& form = Make();
  ShowActive();
  for (Field* left : {form.Secondedit, form.MonthEdit}) {
    for (const Case& c : cases) {
      // Leaving MonthEdit would first run the digit filter on it and turn "-2" into "2", which is
      // within the range, so this case can only be run by leaving another field.
      if (left == form.MonthEdit && !c.month_may_be_left) continue;
      SCOPED_TRACE(left->objectName().toStdString() + ": " + c.name);
      // The texts are set while no start field has the focus, as each round ends on usePos. The
      // check then sees all five together, when the field entered below is left.
      form.SetText(TextField::MonthEdit, c.before.month);
      form.SetText(TextField::DayEdit, c.before.day);
      form.SetText(TextField::HourEdit, c.before.hour);
      form.SetText(TextField::MinuteEdit, c.before.minute);
      form.SetText(TextField::Secondedit, c.before.second);
      FocusByMouse(left);
      FocusByMouse(form.usePos);
      EXPECT_EQ(form.MonthEdit->text(), QString::fromUtf8(c.after.month));
      EXPECT_EQ(form.DayEdit->text(), QString::fromUtf8(c.after.day));
      EXPECT_EQ(form.HourEdit->text(), QString::fromUtf8(c.after.hour));
      EXPECT_EQ(form.MinuteEdit->text(), QString::fromUtf8(c.after.minute));
      EXPECT_EQ(form.Secondedit->text(), QString::fromUtf8(c.after.second));
    }
  }
}

// The day is checked against the month as it now stands, even if the day itself was not touched:
// 31 is kept for May and becomes 30 once the month is changed to June.
TEST_F(RulesTest, ChangingTheMonthCorrectsTheDay) {
  TForm1& form = Make();
  ShowActive();
  form.SetText(TextField::MonthEdit, "5");
  form.SetText(TextField::DayEdit, "31");
  FocusByMouse(form.DayEdit);
  FocusByMouse(form.MonthEdit);
  EXPECT_EQ(form.DayEdit->text(), QStringLiteral("31"));
  form.MonthEdit->SetText(QStringLiteral("6"));
  FocusByMouse(form.HourEdit);
  EXPECT_EQ(form.MonthEdit->text(), QStringLiteral("6"));
  EXPECT_EQ(form.DayEdit->text(), QStringLiteral("30"));
}

// Fixes the order of steps on leaving a start field: the settings are saved, and only then is the
// text filtered. The store therefore holds "3x" while the field already shows "3".
TEST_F(RulesTest, StartFieldCheckSavesFirstWithTheTextAsLeft) {
  TForm1& form = Make();
  ShowActive();
  FocusByMouse(form.HourEdit);
  form.HourEdit->SetText(QStringLiteral("3x"));
  FocusByMouse(form.MinuteEdit);
  EXPECT_EQ(StoredText(*store, "StartHour"), "3x");
  // A value that no start field holds is stored as well, so the save is not limited to the field
  // that was left.
  EXPECT_EQ(StoredDword(*store, "TopPos"), 334u);
  EXPECT_EQ(form.HourEdit->text(), QStringLiteral("3"));
  EXPECT_TRUE(boxes.calls.empty());
}

// The save comes first, and its failure ends the whole step: neither the filter nor the range
// check runs, so "3x" and day 45 both stay in their fields.
TEST_F(RulesTest, StartFieldCheckEndsAtAFailedSave) {
  // The store has to be exchanged before Make, so that the window is built on the one that refuses
  // to write.
  store = std::make_unique<RefusingKeyStore>();
  TForm1& form = Make();
  ShowActive();
  form.SetText(TextField::DayEdit, "45");
  FocusByMouse(form.HourEdit);
  form.HourEdit->SetText(QStringLiteral("3x"));
  FocusByMouse(form.MinuteEdit);
  // One box only: the save stops at the first value that is refused and does not go on to report
  // the others.
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].kind, BoxCall::kDefault);
  EXPECT_EQ(boxes.calls[0].text, QStringLiteral("Konnte Daten für 'TopPos' nicht setzen"));
  EXPECT_EQ(form.HourEdit->text(), QStringLiteral("3x"));
  EXPECT_EQ(form.DayEdit->text(), QStringLiteral("45"));
}

// The folder part runs up to and including the last backslash, slash or colon, on every platform.
// The extension starts at the last dot after that, so the dot in "logs.old" is not taken for one,
// "tour.2.bin" becomes "tour.2.txt", and "tour." becomes "tour.txt".
TEST_F(RulesTest, FolderPartAndTxtNameFromTheLogChooser) {
  struct Case {
    const char* name;
    const char* folder;
    const char* with_txt;
  };
  const Case cases[] = {
      {"c:\\logs\\tour.bin", "c:\\logs\\", "c:\\logs\\tour.txt"},
      {"c:\\logs\\tour", "c:\\logs\\", "c:\\logs\\tour.txt"},
      {"c:\\logs.old\\tour", "c:\\logs.old\\", "c:\\logs.old\\tour.txt"},
      {"c:\\logs\\tour.2.bin", "c:\\logs\\", "c:\\logs\\tour.2.txt"},
      {"c:\\logs\\tour.", "c:\\logs\\", "c:\\logs\\tour.txt"},
      {"d:tour.bin", "d:", "d:tour.txt"},
      {"tour.bin", "", "tour.txt"},
      {"/home/anna/logs/tour.bin", "/home/anna/logs/", "/home/anna/logs/tour.txt"},
      {"/home/anna/logs.old/tour", "/home/anna/logs.old/", "/home/anna/logs.old/tour.txt"},
  };
  TForm1& form = Make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One answer serves one chooser. The two choosers opened further down find no answer left and
    // count as cancelled, so they show their presets without changing the names.
    chooser.answers.push_back(ChosenFile{QString::fromUtf8(c.name), 0});
    form.FileOpenButton->click();
    EXPECT_EQ(form.InFile->text(), QString::fromUtf8(c.name));
    EXPECT_EQ(form.Outfile->text(), QString::fromUtf8(c.with_txt));
    // The next chooser starts in the name's folder with the name preset.
    form.FileOpenButton->click();
    EXPECT_EQ(chooser.opened.back().InitialDir, QString::fromUtf8(c.folder));
    EXPECT_EQ(chooser.opened.back().FileName, QString::fromUtf8(c.name));
    form.BitBtn1->click();
    EXPECT_EQ(chooser.saved.back().FileName, QString::fromUtf8(c.with_txt));
    EXPECT_EQ(chooser.saved.back().InitialDir, QString::fromUtf8(c.folder));
  }
}

// Filter indexes count from 0. Only the output chooser asks before overwriting, since the log is
// merely read.
TEST_F(RulesTest, ChoosersOfferTheirFiltersAndRememberTheConfirmedOne) {
  TForm1& form = Make();
  form.FileOpenButton->click();
  form.BitBtn1->click();
  const QList<FileFilter> log_filters = {{"Log-Dateien (*.bin)", "*.bin"},
                                         {"Alle Dateien (*.*)", "*.*"}};
  const QList<FileFilter> text_filters = {{"Textdateien (*.txt)", "*.txt"},
                                          {"Alle Dateien (*.*)", "*.*"},
                                          {"Excel-Arbeitsmappe (*.xlsx)", "*.xlsx"}};
  EXPECT_EQ(chooser.opened.back().Filters, log_filters);
  EXPECT_EQ(chooser.opened.back().FilterIndex, 0);
  EXPECT_FALSE(chooser.opened.back().OverwritePrompt);
  EXPECT_EQ(chooser.saved.back().Filters, text_filters);
  EXPECT_EQ(chooser.saved.back().FilterIndex, 0);
  EXPECT_TRUE(chooser.saved.back().OverwritePrompt);

  // Confirms the second filter, "all files"; the cancelled chooser after it shows that the index
  // was kept.
  chooser.answers.push_back(ChosenFile{PathOf("log"), 1});
  form.FileOpenButton->click();
  form.FileOpenButton->click();  // cancelled
  EXPECT_EQ(chooser.opened.back().FilterIndex, 1);
  form.BitBtn1->click();
  EXPECT_EQ(chooser.saved.back().FilterIndex, 0) << "each chooser keeps its own";
  chooser.answers.push_back(ChosenFile{PathOf("table"), 1});
  form.BitBtn1->click();
  EXPECT_EQ(form.Outfile->text(), PathOf("table")) << "no extension is added";
  // Going back to the first filter is remembered like any other choice; the second click only
  // opens the chooser again to look at its preset.
  chooser.answers.push_back(ChosenFile{PathOf("t.txt"), 0});
  form.BitBtn1->click();
  form.BitBtn1->click();
  EXPECT_EQ(chooser.saved.back().FilterIndex, 0);
}

TEST_F(RulesTest, CancelledChooserChangesNothing) {
  TForm1& form = Make();
  form.InFile->SetText(QStringLiteral("/logs/a.bin"));
  form.Outfile->SetText(QStringLiteral("/out/typed.txt"));
  // Cleared after the two names are set, because each name change runs the rules and would tick it
  // again. That it is still clear at the end shows that cancelling ran no rules.
  form.Use16BitTemp->setChecked(false);
  form.FileOpenButton->click();
  form.BitBtn1->click();
  EXPECT_EQ(form.InFile->text(), QStringLiteral("/logs/a.bin"));
  EXPECT_EQ(form.Outfile->text(), QStringLiteral("/out/typed.txt"));
  EXPECT_FALSE(form.Use16BitTemp->isChecked()) << "no rules ran";
  EXPECT_EQ(chooser.opened.size(), 1u);
  EXPECT_EQ(chooser.saved.size(), 1u);
}

// The output name follows a newly chosen log even if the user had typed one in another folder. The
// new log name also runs the rules, so RunButton becomes usable at once.
TEST_F(RulesTest, ChoosingALogReplacesTheTypedOutputName) {
  const QString log = WriteFile("trip.bin", "");
  TForm1& form = Make();
  form.Outfile->SetText(QStringLiteral("/somewhere/else.txt"));
  chooser.answers.push_back(ChosenFile{log, 0});
  form.FileOpenButton->click();
  EXPECT_EQ(form.InFile->text(), log);
  EXPECT_EQ(form.Outfile->text(), PathOf("trip.txt"));
  EXPECT_TRUE(form.RunButton->isEnabled());
}

// ---------------------------------------------------------------------------
// Runs

class RunTest : public FormTest {
 protected:
  // A window on a log of two records and the end marker, start 5 March
  // 10:20:30, shown and active.
  TForm1& MakeReady() {
    // Each record has four bytes, with a single byte for the temperature, which is why
    // Use16BitTemp has to be off for a run to read them properly.
    log = WriteFile("trip.bin", Records({{197, 16, 40, 90}, {0, 0, 0, 0}, {255, 255, 255, 255}}));
    TForm1& form = Make({log});
    form.Use16BitTemp->setChecked(false);  // ticked by the rules the argument ran
    // Only the time is set here. The date is the one the window starts with, which the tables
    // below show as 05.03.
    form.SetText(TextField::HourEdit, "10");
    form.SetText(TextField::MinuteEdit, "20");
    form.SetText(TextField::Secondedit, "30");
    ShowActive();
    return form;
  }

  // The log's full name, set by MakeReady, so that a test can remove the file or enter its name
  // again.
  QString log;
};

TEST_F(RunTest, RunFromTheWindowWritesTheTableAndRestoresTheWindow) {
  TForm1& form = MakeReady();
  form.RunButton->click();
  // In the first record 197 is binary 11000101: the low six bits give the position 000101, and the
  // top two, 3, form the shock with the next byte, 3 * 256 + 16 = 784. The third byte, 40, is the
  // temperature. The second record lies five seconds later, and the end marker gives no row.
  EXPECT_EQ(ReadFile(PathOf("trip.txt")),
            "Datum/Zeit\tLage\tTemp\tShock\tLum\tTrans\t\r\n"
            "05.03/10:20:30\t000101\t40\t784\t53\t255\t\r\n"
            "05.03/10:20:35\t000000\t0\t0\t0\t255\t\r\n");
  EXPECT_EQ(form.StatusText(), QStringLiteral("Tessellog 2.2"));
  EXPECT_TRUE(form.isEnabled());
  EXPECT_TRUE(form.RunButton->isEnabled());
  EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(RunTest, OutputNamedXlsxInAnyCaseGetsAWorkbookWithTheTextTablesFailures) {
  struct Case {
    const char* output;
    const char* log;  // the log's bytes, or nullptr for the ready one
    const char* message;
  };
  // The first case shows that "XLSX" is recognised in capitals. The last log has two bytes, less
  // than one record of four, so reading the first record runs past the end.
  const Case cases[] = {
      {"trip.XLSX", nullptr, nullptr},
      {"no/such/folder/out.xlsx", nullptr, "Ausgabedatei kann nicht erstellt werden!"},
      {"cut.xlsx", "\x05\x05", "Lesen nach Dateiende (EOF)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    TForm1& form = MakeReady();
    // The list of boxes belongs to the fixture and would otherwise still hold those of the case
    // before.
    boxes.calls.clear();
    // Must come after MakeReady, which writes the ready log under the same name.
    if (c.log != nullptr) WriteFile("trip.bin", c.log);
    form.Outfile->SetText(PathOf(c.output));
    form.Use16BitTemp->setChecked(false);  // ticked again by the rules the name ran
    form.RunButton->click();
    if (c.message == nullptr) {
      EXPECT_TRUE(boxes.calls.empty());
      // A workbook is a ZIP archive, and these four bytes are the signature it starts with; a text
      // table would start with its heading.
      EXPECT_EQ(ReadFile(PathOf(c.output)).substr(0, 4), std::string("PK\x03\x04", 4));
    } else {
      ASSERT_EQ(boxes.calls.size(), 1u);
      EXPECT_EQ(boxes.calls[0].text, QString::fromUtf8(c.message));
    }
    EXPECT_EQ(form.StatusText(), QStringLiteral("Tessellog 2.2"));
    EXPECT_TRUE(form.isEnabled());
  }
}

TEST_F(RunTest, RunReadsTheWindowAsItStandsAtTheClick) {
  TForm1& form = MakeReady();
  form.useTemp->setChecked(false);
  form.usePos->setChecked(false);
  form.useShocks->setChecked(false);
  form.useLum->setChecked(false);
  form.useTrans->setChecked(false);
  form.useDate->setChecked(false);
  // Has to be the last box cleared: clearing useDate and the others runs the rules, which tick
  // useSeconds again as long as useTime is on.
  form.useSeconds->setChecked(false);
  form.SimpleRunButton->click();
  // The two records are at 10:20:30 and 10:20:35, so without seconds both rows read the same.
  EXPECT_EQ(ReadFile(PathOf("trip.txt")), "Zeit\t\r\n10:20\t\r\n10:20\t\r\n");
}

TEST_F(RunTest, RunEnablesRunButtonWhateverTheRulesGaveIt) {
  TForm1& form = MakeReady();
  for (QCheckBox* box : ColumnBoxes(form)) box->setChecked(false);
  form.usePos->setChecked(true);  // no rules: RunButton stays disabled
  ASSERT_FALSE(form.RunButton->isEnabled());
  // SimpleRunButton can still start a run while RunButton is disabled. Afterwards RunButton is
  // enabled outright and not put back to its earlier state.
  form.SimpleRunButton->click();
  EXPECT_TRUE(form.RunButton->isEnabled());
}

TEST_F(RunTest, LogThatCannotBeOpenedIsReportedWhileTheFailureTextShows) {
  TForm1& form = MakeReady();
  // Removing the file runs no rules, so the button stays enabled and the run itself has to
  // discover that the log is gone.
  ASSERT_TRUE(QFile::remove(log));
  ASSERT_TRUE(form.RunButton->isEnabled()) << "the file is tested only when the rules run";
  form.RunButton->click();
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].kind, BoxCall::kError);
  EXPECT_EQ(boxes.calls[0].text, QStringLiteral("Logdatei kann nicht geöffnet werden!"));
  EXPECT_EQ(boxes.calls[0].status, QStringLiteral("Ein Fehler ist aufgetreten."));
  // This kind of failure is reported from within the run, with the window still blocked; the idle
  // text and the input come back once the box is closed.
  EXPECT_FALSE(boxes.calls[0].window_takes_input);
  EXPECT_EQ(form.StatusText(), QStringLiteral("Tessellog 2.2"));
  EXPECT_TRUE(form.isEnabled());
  EXPECT_TRUE(form.RunButton->isEnabled());
}

TEST_F(RunTest, OutputThatCannotBeCreatedIsReportedWhileTheFailureTextShows) {
  TForm1& form = MakeReady();
  form.Outfile->SetText(PathOf("no/such/folder/out.txt"));
  form.RunButton->click();
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].kind, BoxCall::kError);
  EXPECT_EQ(boxes.calls[0].text, QStringLiteral("Ausgabedatei kann nicht erstellt werden!"));
  EXPECT_EQ(boxes.calls[0].status, QStringLiteral("Ein Fehler ist aufgetreten."));
  EXPECT_EQ(form.StatusText(), QStringLiteral("Tessellog 2.2"));
  EXPECT_TRUE(form.isEnabled());
}

// Unlike a file that cannot be opened, a read failure leaves the run first: by the time its box
// opens, the idle text is back and the window takes input.
TEST_F(RunTest, InputOutputFailureReachesTheDefaultErrorBoxAfterTheWindowIsRestored) {
  TForm1& form = MakeReady();
  WriteFile("trip.bin", "");  // ends before the first record
  form.RunButton->click();
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].kind, BoxCall::kDefault);
  EXPECT_EQ(boxes.calls[0].text, QStringLiteral("Lesen nach Dateiende (EOF)"));
  EXPECT_EQ(boxes.calls[0].status, QStringLiteral("Tessellog 2.2"));
  EXPECT_TRUE(boxes.calls[0].window_takes_input);
  EXPECT_TRUE(form.RunButton->isEnabled());
  // The output was created and its heading written before the first record was read, and the
  // failed run leaves that file in place.
  EXPECT_EQ(ReadFile(PathOf("trip.txt")), "Datum/Zeit\tLage\tTemp\tShock\tLum\tTrans\t\r\n");
}

// Esc starts the run without moving the focus, so nothing that happens on leaving a field takes
// place: day 45 is neither corrected nor saved, and it goes into the table as typed.
TEST_F(RunTest, EscapeRunsWithoutLeavingTheFocusedField) {
  TForm1& form = MakeReady();
  FocusByMouse(form.DayEdit);
  form.DayEdit->SetText(QStringLiteral("45"));
  QTest::keyClick(form.DayEdit, Qt::Key_Escape);
  EXPECT_NE(ReadFile(PathOf("trip.txt")).find("\r\n45.03/10:20:30\t"), std::string::npos);
  EXPECT_EQ(form.DayEdit->text(), QStringLiteral("45")) << "the field was not left";
  EXPECT_FALSE(StoredText(*store, "StartDay").has_value());
  EXPECT_EQ(QApplication::focusWidget(), form.DayEdit) << "the focus comes back";
}

TEST_F(RunTest, EscapeDoesNothingWhenRunButtonCannotBePressed) {
  struct Case {
    const char* name;
    Qt::KeyboardModifiers modifiers;
    bool disable;
  };
  const Case cases[] = {
      {"Shift", Qt::ShiftModifier, false},
      {"Ctrl", Qt::ControlModifier, false},
      {"Alt", Qt::AltModifier, false},
      {"RunButton disabled", Qt::NoModifier, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TForm1& form = MakeReady();
    // Makes sure that a table found below could only come from this case's key press.
    QFile::remove(PathOf("trip.txt"));
    // The name of a missing file makes the rules disable RunButton, and Esc does no more than the
    // button could.
    if (c.disable) form.InFile->SetText(PathOf("missing.bin"));
    FocusByMouse(form.ReduceDataEdit);
    QTest::keyClick(form.ReduceDataEdit, Qt::Key_Escape, c.modifiers);
    EXPECT_FALSE(QFile::exists(PathOf("trip.txt")));
  }
}

// During a run the window takes no input, but it is not drawn disabled: the
// row counter and every control stay readable; only the run buttons show
// that no run can start.
TEST_F(RunTest, RunBlocksInputButKeepsTheWindowReadable) {
  TForm1& form = MakeReady();
  ASSERT_TRUE(QFile::remove(log));  // the run reports it while the window is blocked
  FocusByMouse(form.ReduceDataEdit);
  // Shows that the box really opened. Without it the checks inside the callback could be skipped
  // and the test would still pass.
  bool probed = false;
  // The error box serves as a moment in the middle of the run at which the blocked window can be
  // examined.
  boxes.while_open = [&] {
    probed = true;
    EXPECT_TRUE(form.InputBlocked());
    // A sample of the window and its parts. A widget also reports itself disabled if its parent
    // is, so a disabled window or group box would show up here as well.
    const std::vector<QWidget*> controls = {
        &form,        form.StatusBar,     form.ParameterBox, form.Label7, form.ReduceDataEdit,
        form.useDate, form.FileOpenButton};
    for (QWidget* control : controls) {
      SCOPED_TRACE(control->objectName().toStdString());
      EXPECT_TRUE(control->isEnabled());
    }
    EXPECT_FALSE(form.RunButton->isEnabled());
    EXPECT_FALSE(form.SimpleRunButton->isEnabled());
    // Input that arrives meanwhile changes nothing and starts nothing.
    QTest::mouseClick(form.useDate, Qt::LeftButton);
    // Each key would leave a trace if it got through: "7" would alter the field's "1", Esc would
    // start another run, and Tab would move the focus. The checks after the run look for these.
    QTest::keyClicks(form.ReduceDataEdit, QStringLiteral("7"));
    QTest::keyClick(form.ReduceDataEdit, Qt::Key_Escape);
    QTest::keyClick(form.ReduceDataEdit, Qt::Key_Tab);
  };
  form.RunButton->click();
  ASSERT_TRUE(probed);
  ASSERT_EQ(boxes.calls.size(), 1u) << "Esc started no second run";
  EXPECT_FALSE(boxes.calls[0].window_takes_input);
  EXPECT_TRUE(form.useDate->isChecked());
  EXPECT_EQ(form.ReduceDataEdit->text(), QStringLiteral("1"));
  EXPECT_TRUE(form.isVisible());
  EXPECT_FALSE(form.InputBlocked());
  EXPECT_TRUE(form.RunButton->isEnabled());
  EXPECT_TRUE(form.SimpleRunButton->isEnabled());
  EXPECT_EQ(QApplication::focusWidget(), form.ReduceDataEdit);
}

#ifndef _WIN32
// A FIFO waits for a writer or a reader, a device may never end: the
// window neither offers nor starts a run that could block it for good.
TEST_F(RunTest, LogMustBeARegularFileForTheRunButton) {
  TForm1& form = MakeReady();
  const QString fifo = PathOf("pipe.bin");
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  // The three names exist but are a FIFO, a device and a folder, so testing for existence alone
  // would not be enough.
  for (const QString& name : {fifo, QStringLiteral("/dev/zero"), TextFromBytes(dir.path())}) {
    SCOPED_TRACE(name.toStdString());
    form.InFile->SetText(name);
    EXPECT_FALSE(form.RunButton->isEnabled());
    // Returning to the log enables the button again, so that each name has to disable it anew.
    form.InFile->SetText(log);
    EXPECT_TRUE(form.RunButton->isEnabled());
  }
}

// The run makes its own check of both names, as a file can be replaced after the rules have looked
// at it. Reaching the box at all shows that the run did not wait on the FIFO.
TEST_F(RunTest, RunRefusesNamesThatAreNotRegularFilesWithoutWaiting) {
  struct Case {
    const char* label;
    // Changes one thing about a window that is otherwise ready to run.
    std::function<void(TForm1& form, const QString& fifo)> spoil;
    const char* message;
  };
  const Case cases[] = {
      {"log replaced by a FIFO",
       [](TForm1& form, const QString& fifo) {
         // QFile::rename does not replace an existing file, so the log has to go first. The name
         // in the window stays the same, so no rules run.
         QFile::remove(form.InFile->text());
         QFile::rename(fifo, form.InFile->text());
       },
       "Logdatei kann nicht geöffnet werden!"},
      {"log is a device",
       [](TForm1& form, const QString&) { form.InFile->SetText(QStringLiteral("/dev/zero")); },
       "Logdatei kann nicht geöffnet werden!"},
      {"output is a FIFO", [](TForm1& form, const QString& fifo) { form.Outfile->SetText(fifo); },
       "Ausgabedatei kann nicht erstellt werden!"},
      {"output is a device",
       [](TForm1& form, const QString&) { form.Outfile->SetText(QStringLiteral("/dev/full")); },
       "Ausgabedatei kann nicht erstellt werden!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // MakeReady writes the log under this name; opening a FIFO left there for writing would wait
    // for a reader.
    QFile::remove(PathOf("trip.bin"));  // the last case's FIFO
    TForm1& form = MakeReady();
    boxes.calls.clear();
    const QString fifo = PathOf("pipe");
    // mkfifo fails if the name is taken, as it is after a case that left the FIFO in place.
    QFile::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    c.spoil(form, fifo);
    // RunButton is disabled by the rules once the log's name is a device, so the run is started by
    // the other button.
    form.SimpleRunButton->click();
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].kind, BoxCall::kError);
    EXPECT_EQ(boxes.calls[0].text, QString::fromUtf8(c.message));
    EXPECT_EQ(boxes.calls[0].status, QStringLiteral("Ein Fehler ist aufgetreten."));
    EXPECT_EQ(form.StatusText(), QStringLiteral("Tessellog 2.2"));
    EXPECT_FALSE(form.InputBlocked());
  }
}

#endif

TEST_F(RunTest, EscapeDoesNothingInTheWideLayout) {
  PutDefaultKey(*store);
  // Stored before the window is made, since the layout is read from the settings at its start.
  PutDword(*store, "Wide", 1);
  TForm1& form = MakeReady();
  ASSERT_FALSE(form.RunButton->isVisible());
  FocusByMouse(form.ReduceDataEdit);
  QTest::keyClick(form.ReduceDataEdit, Qt::Key_Escape);
  EXPECT_FALSE(QFile::exists(PathOf("trip.txt")));
  // The same window can run by its other button, so the missing table above was due to Esc having
  // no visible RunButton to press.
  form.SimpleRunButton->click();
  EXPECT_TRUE(QFile::exists(PathOf("trip.txt")));
}

// A real mouse click moves the focus to the button first, whereas click() does not. The start
// check therefore runs before the conversion, and day 45 becomes 31, the last day of March, in
// both the field and the table.
TEST_F(RunTest, ClickingARunButtonLeavesTheFocusedFieldFirst) {
  TForm1& form = MakeReady();
  FocusByMouse(form.DayEdit);
  form.DayEdit->SetText(QStringLiteral("45"));
  QTest::mouseClick(form.RunButton, Qt::LeftButton);
  EXPECT_EQ(form.DayEdit->text(), QStringLiteral("31"));
  EXPECT_NE(ReadFile(PathOf("trip.txt")).find("31.03/10:20:30"), std::string::npos);
}

}  // namespace
}  // namespace tessellog::uitest
