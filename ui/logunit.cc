#include "logunit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QToolTip>
#include <algorithm>
#include <exception>

#include "byte_text.h"
#include "controls.h"
#include "convert_settings.h"
#include "drops.h"
#include "file_names.h"
#include "form_layout.h"
#include "input_blocker.h"
#include "local_files.h"
#include "pictures.h"
#include "settings_store.h"
#include "window_frame.h"

namespace tessellog {

namespace logunit {
std::string DecimalSeparator = ",";
bool Wide = false;
}  // namespace logunit

TForm1* Form1 = nullptr;

namespace {

const QString kIdleStatus = QStringLiteral("Tessellog 2.2");
const QString kRunningStatus = QStringLiteral("Auswertung läuft...");
const QString kFailureStatus = QStringLiteral("Ein Fehler ist aufgetreten.");
// The run's two foreseen failures, as the engine reports them.
const char* const kLogFailure = "Logdatei kann nicht geöffnet werden!";
const char* const kOutputFailure = "Ausgabedatei kann nicht erstellt werden!";
// The row counter comes every 100 records; it is shown at most this often
// while a run blocks the window's thread. Every other status text is shown
// at once.
constexpr qint64 kCounterPaintInterval = 50;  // milliseconds

// Letters in the file-name fields keep their case where file names are
// case-sensitive; on Windows they are lower-cased like every field.
#ifdef _WIN32
constexpr bool kLowerCaseFileNames = true;
#else
constexpr bool kLowerCaseFileNames = false;
#endif

QString FromStd(const std::string& text) {
  return TextFromBytes(text);
}
std::string ToStd(const QString& text) {
  return BytesFromText(text);
}

QGroupBox* MakeGroupBox(QWidget* parent, const char* name, const QString& caption) {
  auto* box = new QGroupBox(caption, parent);
  box->setObjectName(QLatin1String(name));
  return box;
}

QCheckBox* MakeCheckBox(QWidget* parent, const char* name, const QString& caption,
                        const QString& tip, bool checked) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(QLatin1String(name));
  box->setToolTip(tip);
  box->setChecked(checked);
  return box;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->setTextFormat(Qt::PlainText);
  label->setFocusPolicy(Qt::NoFocus);
  return label;
}

Field* MakeField(QWidget* parent, const char* name, int typed_limit, bool lower_case,
                 const QString& text, const QString& tip) {
  auto* field = new Field(parent, QLatin1String(name), typed_limit, lower_case);
  field->SetText(text);
  field->setToolTip(tip);
  return field;
}

// The enabling rules' test on the log-file name. Only a regular file
// counts: a FIFO, a socket or a device would make a run wait for a writer
// or never end.
bool NamesExistingFile(const QString& name) {
  return IsRegularFile(ToStd(name));
}

}  // namespace

TForm1::TForm1(Services services)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      services_(std::move(services)) {
  if (!services_.clock) services_.clock = [] { return QDateTime::currentDateTime(); };
  if (services_.files == nullptr) services_.files = &platform::SystemFiles();
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(kApplicationTitle);
  setFont(WindowFont());
  // A file dropped anywhere on the window, the fields included, reaches
  // the window's own drop handling.
  setAcceptDrops(true);

  OpenDialog.Filters = {{QStringLiteral("Log-Dateien (*.bin)"), QStringLiteral("*.bin")},
                        {QStringLiteral("Alle Dateien (*.*)"), QStringLiteral("*.*")}};
  SaveDialog.Filters = {{QStringLiteral("Textdateien (*.txt)"), QStringLiteral("*.txt")},
                        {QStringLiteral("Alle Dateien (*.*)"), QStringLiteral("*.*")}};
  SaveDialog.OverwritePrompt = true;

  BuildControls();
  ApplyLayout(false);
  setFixedSize(kStandardClientSize);
  DockStatusBar();
  BuildFocusOrder();
  Connect();
  move(456, 334);
  useDate->setFocus(Qt::OtherFocusReason);

  Form1 = this;
  Guarded([this] { InitForm(); });
}

TForm1::~TForm1() {
  // Focus moves while the window goes away; none of it is a leave.
  disconnect(qApp, &QApplication::focusChanged, this, nullptr);
  input_block_.reset();
  hide();
  Guarded([this] { DoneForm(); });
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::BuildControls() {
  AuswertenBox = MakeGroupBox(this, "AuswertenBox", QStringLiteral("Auswerten"));
  OptionenBox = MakeGroupBox(this, "OptionenBox", QStringLiteral("Optionen"));
  StartinformationenBox =
      MakeGroupBox(this, "StartinformationenBox", QStringLiteral("Startinformationen"));
  ParameterBox = MakeGroupBox(this, "ParameterBox", QStringLiteral("Parameter"));

  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->setSizeGripEnabled(false);
  status_label_ = new QLabel(kIdleStatus);
  status_label_->setObjectName(QStringLiteral("StatusText"));
  status_label_->setTextFormat(Qt::PlainText);
  StatusBar->addWidget(status_label_, 1);

  // The run buttons are the window's own children, in front of ParameterBox.
  RunButton = new Button(this, QStringLiteral("RunButton"), QStringLiteral("Los geht's"));
  RunButton->setIcon(RunButtonGlyph());
  RunButton->setToolTip(QStringLiteral("Jetzt konvertieren!"));
  RunButton->setEnabled(false);
  SimpleRunButton =
      new Button(this, QStringLiteral("SimpleRunButton"), QStringLiteral("Los geht's"));
  SimpleRunButton->setVisible(false);

  QWidget* a = AuswertenBox;
  useDate = MakeCheckBox(a, "useDate", QStringLiteral("Datum"),
                         QStringLiteral("Zu jedem Eintrag das Datum hinzufügen"), true);
  useTime = MakeCheckBox(a, "useTime", QStringLiteral("Uhrzeit"),
                         QStringLiteral("Zu jedem Eintrag die Uhrzeit hinzufügen"), true);
  useSeconds = MakeCheckBox(a, "useSeconds", QStringLiteral("Sekunden"),
                            QStringLiteral("Uhrzeit mit Sekunden verwenden"), true);
  usePos = MakeCheckBox(a, "usePos", QStringLiteral("Lage"),
                        QStringLiteral("Lageinformationen auswerten"), true);
  useTemp = MakeCheckBox(a, "useTemp", QStringLiteral("Temperatur"),
                         QStringLiteral("Temperaturinformationen auswerten"), true);
  useShocks = MakeCheckBox(a, "useShocks", QStringLiteral("Erschütterungen"),
                           QStringLiteral("Erschütterungsinformationen auswerten"), true);
  useLum = MakeCheckBox(a, "useLum", QStringLiteral("Helligkeit"),
                        QStringLiteral("Helligkeitsinformationen auswerten"), true);
  useTrans = MakeCheckBox(a, "useTrans", QStringLiteral("Transport-Info"),
                          QStringLiteral("Transportinformationen auswerten"), true);

  QWidget* o = OptionenBox;
  CorrectLum = MakeCheckBox(o, "CorrectLum", QStringLiteral("Helligkeitswerte korrigieren"),
                            QStringLiteral("Helligkeitswerte korrigieren"), true);
  Use16BitTemp = MakeCheckBox(o, "Use16BitTemp", QStringLiteral("16-Bit-Temperatur verwenden"),
                              QStringLiteral("Logdatei enthält 16-Bit-Temperaturwerte"), false);

  QWidget* s = StartinformationenBox;
  Label10 = MakeLabel(s, "Label10", QStringLiteral("Datum:"));
  Label11 = MakeLabel(s, "Label11", QStringLiteral("Uhrzeit:"));
  DayEdit = MakeField(s, "DayEdit", 2, true, QString(), QStringLiteral("Tag"));
  MonthEdit = MakeField(s, "MonthEdit", 2, true, QString(), QStringLiteral("Monat"));
  HourEdit = MakeField(s, "HourEdit", 2, true, QString(), QStringLiteral("Stunde"));
  MinuteEdit = MakeField(s, "MinuteEdit", 2, true, QString(), QStringLiteral("Minute"));
  Secondedit = MakeField(s, "Secondedit", 2, true, QString(), QStringLiteral("Sekunde"));

  QWidget* p = ParameterBox;
  Label8 = MakeLabel(p, "Label8", QStringLiteral("Logdatei:"));
  InFile = MakeField(p, "InFile", 0, kLowerCaseFileNames, QString(),
                     QStringLiteral("Eingabedatei (binär)"));
  FileOpenButton = new Button(p, QStringLiteral("FileOpenButton"), QString());
  FileOpenButton->setIcon(FileButtonGlyph());
  FileOpenButton->setToolTip(QStringLiteral("Dialog öffnen..."));
  Label9 = MakeLabel(p, "Label9", QStringLiteral("Ausgabedatei:"));
  Outfile = MakeField(p, "Outfile", 0, kLowerCaseFileNames, QString(),
                      QStringLiteral("Ausgabedatei (Text)"));
  BitBtn1 = new Button(p, QStringLiteral("BitBtn1"), QString());
  BitBtn1->setIcon(FileButtonGlyph());
  BitBtn1->setToolTip(QStringLiteral("Dialog öffnen..."));
  ReduceDataEdit = MakeField(p, "ReduceDataEdit", 4, true, QStringLiteral("1"),
                             QStringLiteral("Datenmenge reduzieren"));
  Label2 = MakeLabel(p, "Label2", QStringLiteral("Jeden x. Eintrag verwenden"));
  MaxShocksEdit = MakeField(p, "MaxShocksEdit", 4, true, QStringLiteral("1023"),
                            QStringLiteral("Erschütterungen bei diesem Wert abschneiden"));
  Label3 = MakeLabel(p, "Label3", QStringLiteral("Maximale Erschütterung"));
  TransportDelayEdit = MakeField(p, "TransportDelayEdit", 4, true, QStringLiteral("60"),
                                 QStringLiteral("Kleine Ruhepausen überbrücken"));
  Label1 = MakeLabel(p, "Label1", QStringLiteral("Sekunden Mindesttransportdauer"));
  TransportThresholdEdit =
      MakeField(p, "TransportThresholdEdit", 4, true, QStringLiteral("1"),
                QStringLiteral("Ab diesem Erschütterungswert \"wird transportiert\""));
  Label4 = MakeLabel(p, "Label4", QStringLiteral("Transportschwelle"));
  TransportMaxEdit = MakeField(p, "TransportMaxEdit", 4, true, QStringLiteral("255"),
                               QStringLiteral("Transport-Info: Wert für \"wird transportiert\""));
  Label5 = MakeLabel(p, "Label5", QStringLiteral("Wert für \"wird transportiert\""));
  StretchLumEdit = MakeField(p, "StretchLumEdit", 4, true, QStringLiteral("1"),
                             QStringLiteral("Helligkeitswerte um diesen Faktor strecken"));
  Label6 = MakeLabel(p, "Label6", QStringLiteral("Helligkeitswerte strecken"));
  StretchTempEdit = MakeField(p, "StretchTempEdit", 4, true, QStringLiteral("1"),
                              QStringLiteral("Temperaturwerte um diesen Faktor strecken"));
  Label7 = MakeLabel(p, "Label7", QStringLiteral("Temperaturwerte strecken"));

  // The run buttons lie over ParameterBox's lower right corner.
  RunButton->raise();
  SimpleRunButton->raise();

  // A widget's style does not pass on to its children: every control gets it.
  if (QStyle* style = WindowStyle()) {
    setStyle(style);
    for (QWidget* control : findChildren<QWidget*>()) control->setStyle(style);
  }

  for (Field* field : findChildren<Field*>()) {
    SetFieldState(field, true);
    field->setAcceptDrops(false);
  }
  // Qt shows tool-tips on disabled controls too; the filter stops that.
  for (QWidget* control : findChildren<QWidget*>()) {
    if (!control->toolTip().isEmpty()) control->installEventFilter(this);
  }
}

void TForm1::ApplyLayout(bool wide_layout) {
  for (const ControlPlace& place : kControlPlaces) {
    QWidget* container = *place.parent != '\0' ? findChild<QWidget*>(QLatin1String(place.parent),
                                                                     Qt::FindDirectChildrenOnly)
                                               : this;
    auto* control =
        container->findChild<QWidget*>(QLatin1String(place.name), Qt::FindDirectChildrenOnly);
    int left = place.left;
    int top = place.top;
    int width = place.width;
    int height = place.height;
    if (wide_layout) {
      if (place.wide_left != kKept) left = place.wide_left;
      if (place.wide_top != kKept) top = place.wide_top;
      if (place.wide_width != kKept) width = place.wide_width;
      if (place.wide_height != kKept) height = place.wide_height;
    }
    if (control == StatusBar) {
      status_height_ = height;
      continue;
    }
    // Labels are sized to their text; check boxes get at least the room
    // their caption needs beside this style's indicator.
    if (auto* label = qobject_cast<QLabel*>(control)) {
      const QSize hint = label->sizeHint();
      width = hint.width();
      height = std::max(height, hint.height());
    } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
      width = std::max(width, box->sizeHint().width());
    }
    control->setGeometry(left, top, width, height);
  }
  DockStatusBar();
}

void TForm1::BuildFocusOrder() {
  const QWidget* chain[] = {useDate,
                            useTime,
                            useSeconds,
                            usePos,
                            useTemp,
                            useShocks,
                            useLum,
                            useTrans,
                            CorrectLum,
                            Use16BitTemp,
                            DayEdit,
                            MonthEdit,
                            HourEdit,
                            MinuteEdit,
                            Secondedit,
                            InFile,
                            FileOpenButton,
                            Outfile,
                            BitBtn1,
                            ReduceDataEdit,
                            MaxShocksEdit,
                            TransportDelayEdit,
                            TransportThresholdEdit,
                            TransportMaxEdit,
                            StretchLumEdit,
                            StretchTempEdit,
                            RunButton,
                            SimpleRunButton};
  for (std::size_t i = 0; i + 1 < std::size(chain); ++i) {
    setTabOrder(const_cast<QWidget*>(chain[i]), const_cast<QWidget*>(chain[i + 1]));
  }
}

void TForm1::Connect() {
  for (QCheckBox* box : {useDate, useTime, useTemp, useShocks, useLum, useTrans}) {
    connect(box, &QCheckBox::toggled, this, [this] { Guarded([this] { CheckEnable(); }); });
  }
  for (Field* field : {InFile, Outfile}) {
    connect(field, &QLineEdit::textChanged, this, [this] { Guarded([this] { CheckEnable(); }); });
  }
  connect(FileOpenButton, &QPushButton::clicked, this,
          [this] { Guarded([this] { FileOpenButtonClick(); }); });
  connect(BitBtn1, &QPushButton::clicked, this,
          [this] { Guarded([this] { FileSaveButtonClick(); }); });
  for (Button* button : {RunButton, SimpleRunButton}) {
    connect(button, &QPushButton::clicked, this, [this] { Guarded([this] { RunButtonClick(); }); });
  }
  connect(qApp, &QApplication::focusChanged, this, &TForm1::OnFocusChanged);
  // RunButton is the window's cancel button. A shortcut matches Esc alone,
  // never with Shift, Ctrl or Alt, and only while this window is active and
  // enabled; it comes before the focused control, so no field is left.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  escape->setAutoRepeat(false);
  connect(escape, &QShortcut::activated, this, [this] { Guarded([this] { OnEscape(); }); });
}

void TForm1::OnEscape() {
  if (RunButton->isVisible() && RunButton->isEnabled()) RunButton->click();
}

// A field is left when the focus moves from it to another control of this
// window. Focus that goes to no widget (the window was deactivated or
// disabled) or to another window (a chooser, a message box) leaves nothing.
void TForm1::OnFocusChanged(QWidget* old_focus, QWidget* new_focus) {
  if (old_focus == nullptr || new_focus == nullptr || old_focus == new_focus) return;
  if (new_focus->window() != this || !isEnabled() || InputBlocked()) return;
  auto* field = qobject_cast<Field*>(old_focus);
  if (field == nullptr || field->window() != this) return;
  if (field == DayEdit || field == MonthEdit || field == HourEdit || field == MinuteEdit ||
      field == Secondedit) {
    Guarded([this, field] { CheckStartinfo(field); });
  } else if (field == ReduceDataEdit || field == MaxShocksEdit || field == TransportDelayEdit ||
             field == TransportThresholdEdit || field == TransportMaxEdit ||
             field == StretchLumEdit || field == StretchTempEdit) {
    Guarded([this, field] { EditCheck(field); });
  }
}

void TForm1::Guarded(const std::function<void()>& handler) noexcept {
  QString message;
  try {
    handler();
    return;
  } catch (const std::exception& error) {
    message = QString::fromUtf8(error.what());
  } catch (...) {
    message = QStringLiteral("Unbekannter Fehler");
  }
  try {
    services_.boxes->ShowDefaultError(message);
  } catch (...) {
    // Nothing is left to report to.
  }
}

// ---------------------------------------------------------------------------
// Start-up and shutdown

void TForm1::InitForm() {
  logunit::Wide = false;
  ReadDate();
  LoadSettings();
  if (logunit::DecimalSeparator.empty()) logunit::DecimalSeparator.assign(1, ',');
  if (!services_.arguments.empty()) TakeLogName(services_.arguments.front());
  if (logunit::Wide) wide();
}

// The log named on the command line or dropped on the window. The name is
// made absolute first: the settings keep it, and the next start may come
// from another folder.
void TForm1::TakeLogName(const std::string& name) {
  InFile->SetText(FromStd(AbsoluteName(name)));
  const std::string log = ToStd(InFile->text());
  OpenDialog.InitialDir = FromStd(FolderPart(log));
  OpenDialog.FileName = InFile->text();
  Outfile->SetText(FromStd(WithTxtExtension(log)));
}

void TForm1::DoneForm() {
  SaveSettings();
}

void TForm1::ReadDate() {
  const QDateTime now = services_.clock();
  MonthEdit->SetText(QString::number(now.date().month()));
  DayEdit->SetText(QString::number(now.date().day()));
  HourEdit->SetText(QString::number(now.time().hour()));
  MinuteEdit->SetText(QString::number(now.time().minute()));
  Secondedit->SetText(QString::number(now.time().second()));
}

void TForm1::SaveSettings() {
  tessellog::SaveSettings(*services_.store, *this);
}

void TForm1::LoadSettings() {
  tessellog::LoadSettings(*services_.store, *this);
}

void TForm1::wide() {
  ApplyLayout(true);
  FitWideFrame();
  for (const ControlPlace& place : kControlPlaces) {
    if (place.wide_visible < 0) continue;
    findChild<QWidget*>(QLatin1String(place.name))->setVisible(place.wide_visible == 1);
  }
}

// The wide layout fixes the outer size; the client area is what the window
// system's frame leaves of it. The size is set once, before the window is
// first shown: sizing it again on the screen would move it under a window
// manager. Where the frame cannot be known beforehand, a common Windows
// frame is assumed.
void TForm1::FitWideFrame() {
  const std::optional<QMargins> frame = ExpectedFrame(*this);
  setFixedSize(frame ? kWideOuterSize.shrunkBy(*frame) : kWideClientGuess);
}

void TForm1::DockStatusBar() {
  StatusBar->setGeometry(0, height() - status_height_, width(), status_height_);
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  DockStatusBar();
}

// A drop carries a log exactly as a command-line argument does. While a run
// blocks the window, the input blocker refuses every drop before it gets
// here.
void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (DroppedLogName(event->mimeData())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
  if (DroppedLogName(event->mimeData())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void TForm1::dropEvent(QDropEvent* event) {
  const std::optional<std::string> name = DroppedLogName(event->mimeData());
  if (!name) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  Guarded([this, &name] { TakeLogName(*name); });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* control = qobject_cast<QWidget*>(watched);
    if (control != nullptr && !control->isEnabled()) {
      QToolTip::hideText();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Input rules and commands

void TForm1::SetFieldState(Field* field, bool enabled) {
  field->setEnabled(enabled);
  // The window colour for an enabled field, a visibly inactive one for a
  // disabled field; set for every colour group, so a field keeps its colour
  // while the whole window is disabled for a run.
  const QPalette standard = QApplication::palette(field);
  const QColor colour = enabled ? standard.color(QPalette::Active, QPalette::Base)
                                : standard.color(QPalette::Active, QPalette::Window).darker(108);
  QPalette palette = field->palette();
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::Base, colour);
  }
  field->setPalette(palette);
}

void TForm1::CheckEnable() {
  // 1. Time.
  if (useTime->isChecked()) {
    useSeconds->setEnabled(true);
    useSeconds->setChecked(true);
  } else {
    useSeconds->setChecked(false);
    useSeconds->setEnabled(false);
  }
  for (Field* field : {HourEdit, MinuteEdit, Secondedit}) {
    SetFieldState(field, useTime->isChecked());
  }
  // 2. Date.
  for (Field* field : {DayEdit, MonthEdit}) SetFieldState(field, useDate->isChecked());
  // 3. Transport.
  for (Field* field : {TransportDelayEdit, TransportMaxEdit, TransportThresholdEdit}) {
    SetFieldState(field, useTrans->isChecked());
  }
  // 4. Luminance.
  if (useLum->isChecked()) {
    CorrectLum->setChecked(true);
    CorrectLum->setEnabled(true);
  } else {
    CorrectLum->setChecked(false);
    CorrectLum->setEnabled(false);
  }
  SetFieldState(StretchLumEdit, useLum->isChecked());
  // 5. Temperature.
  if (useTemp->isChecked()) {
    Use16BitTemp->setEnabled(true);
    Use16BitTemp->setChecked(true);
  } else {
    Use16BitTemp->setChecked(false);
    Use16BitTemp->setEnabled(false);
  }
  SetFieldState(StretchTempEdit, useTemp->isChecked());
  // 6. Shocks.
  SetFieldState(MaxShocksEdit, useShocks->isChecked());
  // 7. At least one column, and the log file.
  const bool any_column = useDate->isChecked() || useTime->isChecked() || usePos->isChecked() ||
                          useTemp->isChecked() || useShocks->isChecked() || useLum->isChecked() ||
                          useTrans->isChecked();
  if (!any_column) {
    SetFieldState(ReduceDataEdit, false);
    RunButton->setEnabled(false);
    return;
  }
  SetFieldState(ReduceDataEdit, true);
  RunButton->setEnabled(NamesExistingFile(InFile->text()));
}

void TForm1::EditCheck(Field* field) {
  QString digits;
  for (QChar c : field->text()) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
  }
  if (digits.isEmpty()) digits = QStringLiteral("0");
  field->SetText(digits);
}

void TForm1::CheckStartinfo(Field* field) {
  // The settings are saved with the left field's text as the user left it.
  SaveSettings();
  EditCheck(field);
  std::int32_t month = FieldNumber(ToStd(MonthEdit->text()));
  std::int32_t day = FieldNumber(ToStd(DayEdit->text()));
  std::int32_t hour = FieldNumber(ToStd(HourEdit->text()));
  std::int32_t minute = FieldNumber(ToStd(MinuteEdit->text()));
  std::int32_t second = FieldNumber(ToStd(Secondedit->text()));
  if (month < 1) month = 1;
  if (day < 1) day = 1;
  if (month > 12) month = 12;
  if (day > MonthLengths[month - 1]) day = MonthLengths[month - 1];
  if (hour > 23) hour = 23;
  if (minute > 59) minute = 59;
  if (second > 59) second = 59;
  MonthEdit->SetText(QString::number(month));
  DayEdit->SetText(QString::number(day));
  HourEdit->SetText(QString::number(hour));
  MinuteEdit->SetText(QString::number(minute));
  Secondedit->SetText(QString::number(second));
}

void TForm1::FileOpenButtonClick() {
  OpenDialog.InitialDir = FromStd(FolderPart(ToStd(InFile->text())));
  OpenDialog.FileName = InFile->text();
  const std::optional<ChosenFile> chosen = services_.chooser->OpenFile(this, OpenDialog);
  if (!chosen) return;
  OpenDialog.FileName = chosen->fileName;
  OpenDialog.FilterIndex = chosen->filterIndex;
  InFile->SetText(chosen->fileName);
  Outfile->SetText(FromStd(WithTxtExtension(ToStd(chosen->fileName))));
}

void TForm1::FileSaveButtonClick() {
  SaveDialog.InitialDir = FromStd(FolderPart(ToStd(Outfile->text())));
  SaveDialog.FileName = Outfile->text();
  const std::optional<ChosenFile> chosen = services_.chooser->SaveFile(this, SaveDialog);
  if (!chosen) return;
  SaveDialog.FileName = chosen->fileName;
  SaveDialog.FilterIndex = chosen->filterIndex;
  Outfile->SetText(chosen->fileName);
}

void TForm1::RunButtonClick() {
  // The window takes no input while the run blocks its thread, but keeps
  // its look, so that the row counter stays readable; only the run buttons
  // show that nothing can be started now. A focused run button loses the
  // focus as it is disabled, and gets it back afterwards.
  QPointer<QWidget> focused = focusWidget();
  input_block_ = std::make_unique<InputBlocker>(this);
  const bool simple_was_enabled = SimpleRunButton->isEnabled();
  RunButton->setEnabled(false);
  SimpleRunButton->setEnabled(false);
  progress_shown_.invalidate();
  ShowStatus(ToStd(kRunningStatus));
  if (isVisible()) repaint();

  std::exception_ptr failure;
  try {
    const ConvertSettings settings = ReadParameters(*this);
    if (const char* refusal = RefusedFiles(settings)) {
      ShowStatus(ToStd(kFailureStatus));
      ShowError(refusal);
    } else {
      Convert(settings, *this, *services_.files);
    }
  } catch (...) {
    failure = std::current_exception();
  }

  ShowStatus(ToStd(kIdleStatus));
  // Input that queued up while the run blocked the thread arrives now and
  // is dropped.
  QCoreApplication::processEvents();
  input_block_.reset();
  RunButton->setEnabled(true);
  SimpleRunButton->setEnabled(simple_was_enabled);
  if (focused != nullptr && focused->isEnabled() && focused->isVisible()) {
    focused->setFocus(Qt::OtherFocusReason);
  }
  if (failure) std::rethrow_exception(failure);
}

// The window's own test of the two names before a run, so that no run
// waits without end: a log that is not a regular file (a FIFO without
// writer, a device that never ends) and an existing output that is not one
// (a FIFO without reader) are refused, with the engine's texts for a log
// that cannot be opened and an output that cannot be created. Returns the
// text, or nullptr when the run may go ahead.
const char* TForm1::RefusedFiles(const ConvertSettings& settings) const {
  if (!IsRegularFile(settings.InFile)) return kLogFailure;
  if (Exists(settings.Outfile) && !IsRegularFile(settings.Outfile)) return kOutputFailure;
  return nullptr;
}

bool TForm1::InputBlocked() const {
  return input_block_ != nullptr;
}

// ---------------------------------------------------------------------------
// ConvertReporter

// The run blocks the window's thread, so the status line is painted here and
// now.
void TForm1::ShowStatus(const std::string& text) {
  status_label_->setText(FromStd(text));
  if (StatusBar->isVisible()) StatusBar->repaint();
}

// The row counter comes every 100 records, far more often than a screen
// shows it. Its text is built, set and painted only when the last one shown
// is kCounterPaintInterval old, or when it is the run's first; so the
// window's run costs hardly more than the converter's.
void TForm1::ShowProgress(std::uint64_t passes) {
  if (progress_shown_.isValid() && progress_shown_.elapsed() < kCounterPaintInterval) return;
  ShowStatus(ProgressText(passes));
  progress_shown_.start();
}

void TForm1::ShowError(const std::string& text) {
  services_.boxes->ShowError(FromStd(text));
}

QString TForm1::StatusText() const {
  return status_label_->text();
}

// ---------------------------------------------------------------------------
// SettingsView

Field* TForm1::FieldOf(TextField field) const {
  switch (field) {
    case TextField::InFile:
      return InFile;
    case TextField::Outfile:
      return Outfile;
    case TextField::MonthEdit:
      return MonthEdit;
    case TextField::DayEdit:
      return DayEdit;
    case TextField::HourEdit:
      return HourEdit;
    case TextField::MinuteEdit:
      return MinuteEdit;
    case TextField::Secondedit:
      return Secondedit;
    case TextField::ReduceDataEdit:
      return ReduceDataEdit;
    case TextField::MaxShocksEdit:
      return MaxShocksEdit;
    case TextField::TransportDelayEdit:
      return TransportDelayEdit;
    case TextField::TransportThresholdEdit:
      return TransportThresholdEdit;
    case TextField::TransportMaxEdit:
      return TransportMaxEdit;
    case TextField::StretchLumEdit:
      return StretchLumEdit;
    case TextField::StretchTempEdit:
      return StretchTempEdit;
  }
  return nullptr;
}

QCheckBox* TForm1::BoxOf(CheckBox box) const {
  switch (box) {
    case CheckBox::useDate:
      return useDate;
    case CheckBox::useTime:
      return useTime;
    case CheckBox::useSeconds:
      return useSeconds;
    case CheckBox::usePos:
      return usePos;
    case CheckBox::useTemp:
      return useTemp;
    case CheckBox::useShocks:
      return useShocks;
    case CheckBox::useLum:
      return useLum;
    case CheckBox::useTrans:
      return useTrans;
    case CheckBox::CorrectLum:
      return CorrectLum;
    case CheckBox::Use16BitTemp:
      return Use16BitTemp;
  }
  return nullptr;
}

std::string TForm1::Text(TextField field) const {
  return ToStd(FieldOf(field)->text());
}

bool TForm1::Checked(CheckBox box) const {
  return BoxOf(box)->isChecked();
}

std::string TForm1::DecimalSeparator() const {
  return logunit::DecimalSeparator;
}

// The position of the window's outer frame, as move() takes it.
std::int32_t TForm1::Top() const {
  return y();
}
std::int32_t TForm1::Left() const {
  return x();
}
void TForm1::SetTop(std::int32_t top) {
  move(x(), top);
}
void TForm1::SetLeft(std::int32_t left) {
  move(left, y());
}

void TForm1::SetText(TextField field, const std::string& text) {
  FieldOf(field)->SetText(FromStd(text));
}

void TForm1::SetChecked(CheckBox box, bool checked) {
  BoxOf(box)->setChecked(checked);
}

void TForm1::SetDecimalSeparator(const std::string& separator) {
  logunit::DecimalSeparator = separator;
}

bool TForm1::Wide() const {
  return logunit::Wide;
}

void TForm1::SetWide(bool wide) {
  logunit::Wide = wide;
}

}  // namespace tessellog
