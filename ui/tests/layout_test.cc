// The window's controls, both layouts, tool-tips, focus order, font and
// pictures.
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QSet>
#include <QStatusBar>
#include <QTest>
#include <QToolTip>
#include <set>

#include "ui/controls.h"
#include "ui/pictures.h"
#include "ui/tests/form_test.h"

namespace tessellog::uitest {
namespace {

using LayoutTest = FormTest;

// Searches all levels below the form by object name, so controls inside group boxes are found too.
// The result is null when no control has that name.
QWidget* Control(TForm1& form, const char* name) {
  return form.findChild<QWidget*>(QLatin1String(name));
}

// Where every control stands, typed from the window's definition rather
// than taken from the table the window is built from, so that a wrong row
// there shows here.
struct ExpectedPlace {
  const char* name;
  const char* parent;  // "" for the window's client area
  // Both rectangles are x, y, width and height relative to the parent, as QWidget::pos() reports
  // them. A control in a group box is therefore measured from the corner of that box, not from the
  // window.
  QRect standard;
  QRect wide;
};

// The wide layout mostly spreads the rows and leaves the control sizes alone: the check boxes in
// AuswertenBox stand 16 pixels apart in one and 24 in the other, and the number fields 24 and 32.
// RunButton and SimpleRunButton share one place, because just one of them is visible in each
// layout.
const ExpectedPlace kExpectedPlaces[] = {
    {"AuswertenBox", "", {8, 8, 185, 153}, {16, 16, 193, 225}},
    {"OptionenBox", "", {8, 168, 185, 57}, {16, 256, 193, 81}},
    {"StartinformationenBox", "", {8, 232, 185, 81}, {16, 352, 193, 97}},
    {"ParameterBox", "", {200, 8, 265, 305}, {224, 16, 273, 433}},
    {"StatusBar", "", {0, 321, 473, 23}, {0, 464, 513, 22}},
    {"RunButton", "", {368, 272, 89, 33}, {384, 400, 89, 33}},
    {"SimpleRunButton", "", {368, 272, 89, 33}, {384, 400, 89, 33}},
    {"useDate", "AuswertenBox", {8, 16, 97, 17}, {16, 24, 97, 17}},
    {"useTime", "AuswertenBox", {8, 32, 97, 17}, {16, 48, 97, 17}},
    {"useSeconds", "AuswertenBox", {8, 48, 97, 17}, {16, 72, 97, 17}},
    {"usePos", "AuswertenBox", {8, 64, 97, 17}, {16, 96, 97, 17}},
    {"useTemp", "AuswertenBox", {8, 80, 97, 17}, {16, 120, 97, 17}},
    {"useShocks", "AuswertenBox", {8, 96, 105, 17}, {16, 144, 105, 17}},
    {"useLum", "AuswertenBox", {8, 112, 97, 17}, {16, 168, 97, 17}},
    {"useTrans", "AuswertenBox", {8, 128, 97, 17}, {16, 192, 97, 17}},
    {"CorrectLum", "OptionenBox", {8, 16, 153, 17}, {16, 24, 153, 17}},
    {"Use16BitTemp", "OptionenBox", {8, 32, 169, 17}, {16, 48, 169, 17}},
    {"Label10", "StartinformationenBox", {8, 28, 34, 13}, {8, 36, 34, 13}},
    {"Label11", "StartinformationenBox", {8, 52, 36, 13}, {8, 68, 36, 13}},
    {"DayEdit", "StartinformationenBox", {56, 20, 33, 21}, {56, 28, 33, 21}},
    {"MonthEdit", "StartinformationenBox", {96, 20, 33, 21}, {96, 28, 33, 21}},
    {"HourEdit", "StartinformationenBox", {56, 44, 33, 21}, {56, 60, 33, 21}},
    {"MinuteEdit", "StartinformationenBox", {96, 44, 33, 21}, {96, 60, 33, 21}},
    {"Secondedit", "StartinformationenBox", {136, 44, 33, 21}, {136, 60, 33, 21}},
    {"Label8", "ParameterBox", {16, 32, 44, 13}, {16, 40, 44, 13}},
    {"InFile", "ParameterBox", {96, 24, 121, 21}, {96, 32, 121, 21}},
    {"FileOpenButton", "ParameterBox", {224, 24, 25, 25}, {224, 32, 25, 25}},
    {"Label9", "ParameterBox", {16, 56, 68, 13}, {16, 72, 68, 13}},
    {"Outfile", "ParameterBox", {96, 48, 121, 21}, {96, 64, 121, 21}},
    {"BitBtn1", "ParameterBox", {224, 48, 25, 25}, {224, 64, 25, 25}},
    {"ReduceDataEdit", "ParameterBox", {16, 88, 49, 21}, {16, 120, 49, 21}},
    {"Label2", "ParameterBox", {72, 96, 132, 13}, {72, 128, 132, 13}},
    {"MaxShocksEdit", "ParameterBox", {16, 112, 49, 21}, {16, 152, 49, 21}},
    {"Label3", "ParameterBox", {72, 120, 113, 13}, {72, 160, 113, 13}},
    {"TransportDelayEdit", "ParameterBox", {16, 136, 49, 21}, {16, 184, 49, 21}},
    {"Label1", "ParameterBox", {72, 144, 157, 13}, {72, 192, 157, 13}},
    {"TransportThresholdEdit", "ParameterBox", {16, 160, 49, 21}, {16, 216, 49, 21}},
    {"Label4", "ParameterBox", {72, 168, 86, 13}, {72, 224, 86, 13}},
    {"TransportMaxEdit", "ParameterBox", {16, 184, 49, 21}, {16, 248, 49, 21}},
    {"Label5", "ParameterBox", {72, 192, 128, 13}, {72, 256, 128, 13}},
    {"StretchLumEdit", "ParameterBox", {16, 208, 49, 21}, {16, 280, 49, 21}},
    {"Label6", "ParameterBox", {72, 216, 118, 13}, {72, 288, 118, 13}},
    {"StretchTempEdit", "ParameterBox", {16, 232, 49, 21}, {16, 312, 49, 21}},
    {"Label7", "ParameterBox", {72, 240, 124, 13}, {72, 320, 124, 13}},
};

// Checks every control against its row: position always; size where the
// control keeps the defined size (labels fit their text, check boxes may
// grow to fit theirs). The status bar is docked; the tests check it apart.
void ExpectPlaces(TForm1& form, bool wide) {
  for (const ExpectedPlace& place : kExpectedPlaces) {
    SCOPED_TRACE(place.name);
    QWidget* control = Control(form, place.name);
    // A fatal check leaves this function only. The remaining rows are skipped, but the calling
    // test goes on with its own checks.
    ASSERT_NE(control, nullptr);
    // An empty parent name stands for the form itself; the test looks at the first character of
    // the string.
    EXPECT_EQ(control->parentWidget(), *place.parent ? Control(form, place.parent) : &form);
    if (control == form.StatusBar) continue;
    const QRect& expected = wide ? place.wide : place.standard;
    EXPECT_EQ(control->pos(), expected.topLeft());
    if (qobject_cast<QLabel*>(control) != nullptr) {
      // The width of a label follows its text and the font in use, so it is not compared here.
      // WindowFontIsElevenPixelsAndNoTextIsClipped checks that the text fits.
      EXPECT_GE(control->height(), expected.height());
    } else if (qobject_cast<QCheckBox*>(control) != nullptr) {
      // Only the width may grow with the caption. The height has to match exactly, since the
      // standard rows stand 16 pixels apart and the boxes are 17 high.
      EXPECT_GE(control->width(), expected.width());
      EXPECT_EQ(control->height(), expected.height());
    } else {
      EXPECT_EQ(control->size(), expected.size());
    }
  }
}

TEST_F(LayoutTest, StandardLayoutPlacesEveryControlAsDefined) {
  TForm1& form = Make();
  ShowActive();
  // The height is the top of the status bar plus its own height: 321 + 23 = 344.
  EXPECT_EQ(form.size(), QSize(473, 344));
  // Equal minimum and maximum sizes are what keeps the user from resizing the window.
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  EXPECT_EQ(form.pos(), QPoint(456, 334));
  ExpectPlaces(form, false);
  EXPECT_EQ(form.StatusBar->geometry(), QRect(0, 321, 473, 23));
  EXPECT_TRUE(form.RunButton->isVisible());
  // Make was called without a log file, so there is nothing to convert and the button is disabled.
  EXPECT_FALSE(form.RunButton->isEnabled());
  EXPECT_FALSE(form.SimpleRunButton->isVisible());
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Brindlework Tessellog"));
}

TEST_F(LayoutTest, WideLayoutPlacesEveryControlAndKeepsTheOuterSize) {
  PutDefaultKey(*store);
  // The layout is chosen while the window is built, so the flag has to be in the store before
  // Make.
  PutDword(*store, "Wide", 1);
  TForm1& form = Make();
  ShowActive();
  // The offscreen platform draws no frame: outer size and client area agree.
  EXPECT_EQ(form.frameGeometry().size(), QSize(521, 513));
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  EXPECT_EQ(form.pos(), QPoint(456, 334));
  ExpectPlaces(form, true);
  // The bar is docked to the real client area instead of taking its row in the table. With 521 by
  // 513 pixels it starts at 513 - 22 = 491 and is 521 wide, where the row has 464 and 513.
  EXPECT_EQ(form.StatusBar->geometry(), QRect(0, form.height() - 22, form.width(), 22));
  EXPECT_FALSE(form.RunButton->isVisible());
  EXPECT_TRUE(form.SimpleRunButton->isVisible());
  // Unlike RunButton, this button is enabled even though no log file has been given.
  EXPECT_TRUE(form.SimpleRunButton->isEnabled());
  EXPECT_EQ(form.SimpleRunButton->pos(), QPoint(384, 400));
}

TEST_F(LayoutTest, WindowOffersMinimiseAndCloseButNoMaximise) {
  TForm1& form = Make();
  // These are the buttons the form asks for. Reading the flags needs neither a visible window nor
  // a window manager that honours them.
  const Qt::WindowFlags flags = form.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
}

TEST_F(LayoutTest, ControlsStartWithTheirCaptionsTextsAndStates) {
  // The store is empty here, so the values below are the built-in defaults, apart from the start
  // fields, which come from the fixture's clock.
  TForm1& form = Make();
  struct Box {
    QCheckBox* box;
    const char* name;
    const char* caption;
    bool checked;
  };
  // Use16BitTemp is the one box that starts unticked. The captions hold umlauts, so they are read
  // as UTF-8 when compared.
  const Box check_boxes[] = {
      {form.useDate, "useDate", "Datum", true},
      {form.useTime, "useTime", "Uhrzeit", true},
      {form.useSeconds, "useSeconds", "Sekunden", true},
      {form.usePos, "usePos", "Lage", true},
      {form.useTemp, "useTemp", "Temperatur", true},
      {form.useShocks, "useShocks", "Erschütterungen", true},
      {form.useLum, "useLum", "Helligkeit", true},
      {form.useTrans, "useTrans", "Transport-Info", true},
      {form.CorrectLum, "CorrectLum", "Helligkeitswerte korrigieren", true},
      {form.Use16BitTemp, "Use16BitTemp", "16-Bit-Temperatur verwenden", false},
  };
  for (const Box& b : check_boxes) {
    SCOPED_TRACE(b.name);
    EXPECT_EQ(b.box->objectName(), QString::fromUtf8(b.name));
    EXPECT_EQ(b.box->text(), QString::fromUtf8(b.caption));
    EXPECT_EQ(b.box->isChecked(), b.checked);
    EXPECT_TRUE(b.box->isEnabled());
  }
  struct Text {
    Field* field;
    const char* text;
    // The number of characters that can be typed; 0 means no limit, as for the two file names.
    int limit;
  };
  // The last five rows are FixedNow, 5 March 09:07:03, written without leading zeros: 5, 3, 9, 7
  // and 3.
  const Text fields[] = {
      {form.InFile, "", 0},
      {form.Outfile, "", 0},
      {form.ReduceDataEdit, "1", 4},
      {form.MaxShocksEdit, "1023", 4},
      {form.TransportDelayEdit, "60", 4},
      {form.TransportThresholdEdit, "1", 4},
      {form.TransportMaxEdit, "255", 4},
      {form.StretchLumEdit, "1", 4},
      {form.StretchTempEdit, "1", 4},
      {form.DayEdit, "5", 2},
      {form.MonthEdit, "3", 2},
      {form.HourEdit, "9", 2},
      {form.MinuteEdit, "7", 2},
      {form.Secondedit, "3", 2},
  };
  for (const Text& t : fields) {
    SCOPED_TRACE(t.field->objectName().toStdString());
    EXPECT_EQ(t.field->text(), QString::fromUtf8(t.text));
    EXPECT_EQ(t.field->TypedLimit(), t.limit);
    EXPECT_TRUE(t.field->isEnabled());
  }
  const std::pair<QWidget*, const char*> captions[] = {
      {form.AuswertenBox, "Auswerten"},
      {form.OptionenBox, "Optionen"},
      {form.StartinformationenBox, "Startinformationen"},
      {form.ParameterBox, "Parameter"},
  };
  for (const auto& [box, caption] : captions) {
    // The table holds plain widgets, so the cast is needed to reach title(). It is valid because
    // all four rows are group boxes.
    EXPECT_EQ(static_cast<QGroupBox*>(box)->title(), QString::fromUtf8(caption));
  }
  const std::pair<QLabel*, const char*> labels[] = {
      {form.Label1, "Sekunden Mindesttransportdauer"},
      {form.Label2, "Jeden x. Eintrag verwenden"},
      {form.Label3, "Maximale Erschütterung"},
      {form.Label4, "Transportschwelle"},
      {form.Label5, "Wert für \"wird transportiert\""},
      {form.Label6, "Helligkeitswerte strecken"},
      {form.Label7, "Temperaturwerte strecken"},
      {form.Label8, "Logdatei:"},
      {form.Label9, "Ausgabedatei:"},
      {form.Label10, "Datum:"},
      {form.Label11, "Uhrzeit:"},
  };
  for (const auto& [label, text] : labels) {
    EXPECT_EQ(label->text(), QString::fromUtf8(text));
    // A label must neither take the focus nor hand it on to a field, or it would disturb the Tab
    // order and the leave rule.
    EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(label->buddy(), nullptr);
  }
  EXPECT_EQ(form.RunButton->text(), QStringLiteral("Los geht's"));
  EXPECT_FALSE(form.RunButton->icon().isNull());
  EXPECT_EQ(form.SimpleRunButton->text(), QStringLiteral("Los geht's"));
  EXPECT_TRUE(form.SimpleRunButton->icon().isNull());
  EXPECT_TRUE(form.FileOpenButton->text().isEmpty());
  EXPECT_FALSE(form.FileOpenButton->icon().isNull());
  EXPECT_TRUE(form.BitBtn1->text().isEmpty());
  EXPECT_EQ(form.StatusText(), QStringLiteral("Tessellog 2.2"));
  EXPECT_FALSE(form.StatusBar->isSizeGripEnabled());
  // In a dialog, Qt lets a default or auto-default button answer Enter pressed in some other
  // control. Both must be off for every button, or Enter in a field could start a run.
  for (QPushButton* button : form.findChildren<QPushButton*>()) {
    EXPECT_FALSE(button->isDefault());
    EXPECT_FALSE(button->autoDefault());
  }
}

TEST_F(LayoutTest, ToolTipsOnExactlyTheListedControls) {
  TForm1& form = Make();
  // Compared as a whole with what the window really has, so a missing tip, an extra tip and a
  // changed text all fail. Controls that are not listed, such as the labels and SimpleRunButton,
  // must have none.
  const std::map<QString, QString> expected = {
      {"useDate", "Zu jedem Eintrag das Datum hinzufügen"},
      {"useTime", "Zu jedem Eintrag die Uhrzeit hinzufügen"},
      {"useSeconds", "Uhrzeit mit Sekunden verwenden"},
      {"usePos", "Lageinformationen auswerten"},
      {"useTemp", "Temperaturinformationen auswerten"},
      {"useShocks", "Erschütterungsinformationen auswerten"},
      {"useLum", "Helligkeitsinformationen auswerten"},
      {"useTrans", "Transportinformationen auswerten"},
      {"CorrectLum", "Helligkeitswerte korrigieren"},
      {"Use16BitTemp", "Logdatei enthält 16-Bit-Temperaturwerte"},
      {"DayEdit", "Tag"},
      {"MonthEdit", "Monat"},
      {"HourEdit", "Stunde"},
      {"MinuteEdit", "Minute"},
      {"Secondedit", "Sekunde"},
      {"InFile", "Eingabedatei (binär)"},
      {"FileOpenButton", "Dialog öffnen..."},
      {"Outfile", "Ausgabedatei (Text)"},
      {"BitBtn1", "Dialog öffnen..."},
      {"ReduceDataEdit", "Datenmenge reduzieren"},
      {"MaxShocksEdit", "Erschütterungen bei diesem Wert abschneiden"},
      {"TransportDelayEdit", "Kleine Ruhepausen überbrücken"},
      {"TransportThresholdEdit", "Ab diesem Erschütterungswert \"wird transportiert\""},
      {"TransportMaxEdit", "Transport-Info: Wert für \"wird transportiert\""},
      {"StretchLumEdit", "Helligkeitswerte um diesen Faktor strecken"},
      {"StretchTempEdit", "Temperaturwerte um diesen Faktor strecken"},
      {"RunButton", "Jetzt konvertieren!"},
  };
  std::map<QString, QString> found;
  // findChildren does not return the form itself, so its own tip is looked at separately.
  if (!form.toolTip().isEmpty()) found[form.objectName()] = form.toolTip();
  for (QWidget* widget : form.findChildren<QWidget*>()) {
    if (!widget->toolTip().isEmpty()) found[widget->objectName()] = widget->toolTip();
  }
  EXPECT_EQ(found, expected);
}

// Sends the tool-tip request the mouse resting on `widget` would send.
bool ShowsToolTip(QWidget* widget) {
  // A tip left over from an earlier call would be taken for the new one. If it is still visible
  // after two seconds the helper gives up and returns true, which fails a caller that expects no
  // tip.
  QToolTip::hideText();
  // Qt hides a tip after a short delay.
  if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000)) return true;
  const QPoint inside = widget->rect().center();
  QHelpEvent help(QEvent::ToolTip, inside, widget->mapToGlobal(inside));
  // sendEvent delivers the event before it returns, so the result can be read on the next line.
  QApplication::sendEvent(widget, &help);
  // The text is compared as well, because Qt passes a tool-tip request that a widget ignores on to
  // its parent, whose tip would then appear.
  return QToolTip::isVisible() && QToolTip::text() == widget->toolTip();
}

TEST_F(LayoutTest, DisabledControlShowsNoToolTip) {
  TForm1& form = Make();
  ShowActive();
  // Shows first that the helper does see a tip on an enabled control; otherwise the two negative
  // checks below would prove nothing.
  EXPECT_TRUE(ShowsToolTip(form.MaxShocksEdit));
  form.useShocks->setChecked(false);  // disables MaxShocksEdit
  ASSERT_FALSE(form.MaxShocksEdit->isEnabled());
  EXPECT_FALSE(ShowsToolTip(form.MaxShocksEdit));
  // RunButton is disabled for lack of a log file and needs no further step here.
  ASSERT_FALSE(form.RunButton->isEnabled());
  EXPECT_FALSE(ShowsToolTip(form.RunButton));
  QToolTip::hideText();
}

TEST_F(LayoutTest, TabWalksTheGroupBoxesInOrderThenTheRunButtons) {
  // A log file is needed to enable RunButton, which Tab would pass over otherwise.
  const QString log = WriteFile("trip.bin", Records({{255, 255, 255, 255}}));
  TForm1& form = Make({log});
  ShowActive();
  ASSERT_TRUE(form.RunButton->isEnabled());
  // useDate stands at both ends, so the last step checks that the focus wraps round.
  // SimpleRunButton is missing because it is hidden in the standard layout.
  const std::vector<QWidget*> order = {form.useDate,
                                       form.useTime,
                                       form.useSeconds,
                                       form.usePos,
                                       form.useTemp,
                                       form.useShocks,
                                       form.useLum,
                                       form.useTrans,
                                       form.CorrectLum,
                                       form.Use16BitTemp,
                                       form.DayEdit,
                                       form.MonthEdit,
                                       form.HourEdit,
                                       form.MinuteEdit,
                                       form.Secondedit,
                                       form.InFile,
                                       form.FileOpenButton,
                                       form.Outfile,
                                       form.BitBtn1,
                                       form.ReduceDataEdit,
                                       form.MaxShocksEdit,
                                       form.TransportDelayEdit,
                                       form.TransportThresholdEdit,
                                       form.TransportMaxEdit,
                                       form.StretchLumEdit,
                                       form.StretchTempEdit,
                                       form.RunButton,
                                       form.useDate};
  form.useDate->setFocus(Qt::TabFocusReason);
  // Starts at 1, as order[0] already has the focus. The key goes to whatever control has the focus
  // at that moment, as a real key press would, so after a wrong step the walk continues from
  // there.
  for (std::size_t i = 1; i < order.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), order[i])
        << "step " << i << ": " << QApplication::focusWidget()->objectName().toStdString();
  }
  // Disabled controls are passed over: without a log file RunButton is.
  form.InFile->SetText(QString());
  form.StretchTempEdit->setFocus(Qt::TabFocusReason);
  QTest::keyClick(form.StretchTempEdit, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), form.useDate);
}

TEST_F(LayoutTest, TabReachesSimpleRunButtonInTheWideLayout) {
  PutDefaultKey(*store);
  PutDword(*store, "Wide", 1);
  TForm1& form = Make();
  ShowActive();
  form.StretchTempEdit->setFocus(Qt::TabFocusReason);
  QTest::keyClick(form.StretchTempEdit, Qt::Key_Tab);
  // RunButton is hidden in this layout and drops out of the order, while SimpleRunButton is
  // enabled without a log file.
  EXPECT_EQ(QApplication::focusWidget(), form.SimpleRunButton);
  QTest::keyClick(form.SimpleRunButton, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), form.useDate);
}

// A file name longer than its field shows its end, the file's own name,
// whole after an ellipsis while the field does not have the focus; with the
// focus, the field edits the whole text as usual.
TEST_F(LayoutTest, LongFileNamesShowTheirEndWhole) {
  TForm1& form = Make();
  ShowActive();
  const QString long_name =
      QStringLiteral("/home/fahrer/auswertungen/2026/märz/kühltransporte/trip-0305.bin");
  form.InFile->SetText(long_name);
  form.Outfile->SetText(QStringLiteral("/tmp/t.txt"));
  // A counterpart in a number field: thirty digits, which SetText accepts despite the limit of 4.
  // Shortening applies to file names alone, so this text must be shown unchanged.
  form.ReduceDataEdit->SetText(QStringLiteral("123456789012345678901234567890"));
  // Takes the focus away from the file fields, since a field that has it shows its whole text.
  FocusByMouse(form.useDate);
  const QString shown = form.InFile->ShownText();
  EXPECT_TRUE(shown.startsWith(QChar(0x2026))) << shown.toStdString();
  // mid(1) drops the ellipsis; what remains must be an unchanged end of the real name.
  EXPECT_TRUE(long_name.endsWith(shown.mid(1))) << shown.toStdString();
  // The slash is part of the check, so the file's own name is known to be complete and not cut at
  // its front.
  EXPECT_TRUE(shown.endsWith(QStringLiteral("/trip-0305.bin"))) << shown.toStdString();
  EXPECT_LE(form.InFile->fontMetrics().horizontalAdvance(shown), form.InFile->width());
  EXPECT_EQ(form.Outfile->ShownText(), QStringLiteral("/tmp/t.txt")) << "a name that fits";
  EXPECT_EQ(form.ReduceDataEdit->ShownText(), form.ReduceDataEdit->text()) << "not a name field";
  form.Outfile->SetText(long_name);
  // Both file fields are 121 pixels wide, so the same name is shortened in the same way.
  EXPECT_EQ(form.Outfile->ShownText(), shown);
  FocusByMouse(form.InFile);
  EXPECT_EQ(form.InFile->ShownText(), long_name);
}

TEST_F(LayoutTest, WindowFontIsElevenPixelsAndNoTextIsClipped) {
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "wide" : "standard");
    // The form holds a plain pointer to the store, so it must be gone before the store is replaced
    // on the next line.
    made.reset();
    // A new store for each round keeps settings of the first window out of the second.
    store = MakeMemoryKeyStore();
    if (wide) {
      PutDefaultKey(*store);
      PutDword(*store, "Wide", 1);
    }
    TForm1& form = Make();
    ShowActive();
    EXPECT_EQ(form.font().pixelSize(), 11);
    // Either of two families is accepted, because which one is used depends on the fonts
    // installed.
    EXPECT_TRUE(form.font().family() == QLatin1String("MS Sans Serif") ||
                form.font().family() == QLatin1String("Liberation Sans"))
        << form.font().family().toStdString();
    for (QLabel* label : form.findChildren<QLabel*>()) {
      SCOPED_TRACE(label->objectName().toStdString());
      const QFontMetrics metrics(label->font());
      // Measured with the label's own font, so the check holds for whichever family was picked. A
      // label narrower than its text would cut off the end.
      EXPECT_GE(label->width(), metrics.horizontalAdvance(label->text()));
      EXPECT_GE(label->height(), metrics.height());
      // Inside its group box.
      if (qobject_cast<QGroupBox*>(label->parentWidget()) != nullptr) {
        EXPECT_LE(label->geometry().right(), label->parentWidget()->width());
      }
    }
    for (QCheckBox* box : form.findChildren<QCheckBox*>()) {
      SCOPED_TRACE(box->objectName().toStdString());
      // The size hint covers the tick mark and the caption together, so a box at least that wide
      // shows both in full.
      EXPECT_GE(box->width(), box->sizeHint().width());
      // Boxes may be wider than their defined size, so this checks that the growth does not carry
      // them past the edge of the group box.
      EXPECT_LE(box->geometry().right(), box->parentWidget()->width());
    }
    for (QGroupBox* group : form.findChildren<QGroupBox*>()) {
      const QFontMetrics metrics(group->font());
      // The title has to leave more than 16 pixels of the box's width free.
      EXPECT_LT(metrics.horizontalAdvance(group->title()) + 16, group->width());
    }
    for (Field* field : form.findChildren<Field*>()) {
      EXPECT_GE(field->height(), QFontMetrics(field->font()).height() + 4);
    }
  }
}

// Counts the distinct pixel values of an image. QRgb includes the alpha part, so a transparent
// pixel counts as a colour of its own, as do two pixels that differ in nothing but alpha.
int ColourCount(const QImage& image) {
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
  }
  return static_cast<int>(colours.size());
}

TEST(PicturesTest, GlyphsHoldAnEnabledAndADisabledLookOfSixteenColours) {
  for (const QIcon& glyph : {FileButtonGlyph(), RunButtonGlyph()}) {
    const QImage normal = glyph.pixmap(16, 16, QIcon::Normal).toImage();
    const QImage disabled = glyph.pixmap(16, 16, QIcon::Disabled).toImage();
    EXPECT_EQ(normal.size(), QSize(16, 16));
    EXPECT_EQ(disabled.size(), QSize(16, 16));
    // The disabled look must be a picture that can be told apart from the normal one at the same
    // size.
    EXPECT_NE(normal, disabled);
    // The limit holds for each look separately, so the two together may use more than 16 colours.
    EXPECT_LE(ColourCount(normal), 16);
    EXPECT_LE(ColourCount(disabled), 16);
  }
  const QImage icon = MainIcon().pixmap(32, 32).toImage();
  EXPECT_EQ(icon.size(), QSize(32, 32));
  EXPECT_LE(ColourCount(icon), 16);
}

TEST(PicturesTest, MainIconComesInTheSizesOfTheIconThemeAsOneDesign) {
  const QIcon icon = MainIcon();
  // Asks for the sizes the icon itself holds. Checking the size of a pixmap instead could miss a
  // gap, since Qt can scale a larger picture down to the size requested.
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
  }
  // The doubled size repeats the design pixel for pixel.
  const QImage small = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
  // Both images are brought to the same format, so that equal pixels also have equal values.
  const QImage large = icon.pixmap(64, 64).toImage().convertToFormat(QImage::Format_ARGB32);
  // Fatal, because the loops below read up to 63 in both directions and need an image of exactly
  // that size.
  ASSERT_EQ(large.size(), QSize(64, 64));
  // Each pixel of the small picture becomes a block of two by two: the large pixels 10 and 11 both
  // map to 5, as 10 / 2 and 11 / 2 do in whole numbers. The check inside is fatal, so a wrong
  // picture is reported once and not for up to 4096 pixels.
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x)
      ASSERT_EQ(large.pixel(x, y), small.pixel(x / 2, y / 2)) << x << "," << y;
  }
}

}  // namespace
}  // namespace tessellog::uitest
