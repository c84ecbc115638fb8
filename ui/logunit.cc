// The window's life and its adapters: building it, start-up and shutdown,
// the settings view the store reads and writes, and the reporter a run talks
// to. Building the controls and their layouts is in form_build.cc, the input
// rules, choosers and the run are in form_input.cc.
#include "ui/logunit.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <cassert>
#include <exception>

#include "engine/file_names.h"
#include "platform/names.h"
#include "settings/settings_store.h"
#include "ui/byte_text.h"
#include "ui/controls.h"
#include "ui/form_layout.h"
#include "ui/input_blocker.h"
#include "ui/pictures.h"
#include "ui/window_frame.h"

namespace tessellog {

namespace logunit {
std::string DecimalSeparator = ",";
bool Wide = false;
}  // namespace logunit

TForm1* Form1 = nullptr;

TForm1::TForm1(Services services)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      services_(std::move(services)) {
  assert(services_.store != nullptr && services_.chooser != nullptr && services_.boxes != nullptr);
  if (!services_.clock) services_.clock = [] { return QDateTime::currentDateTime(); };
  if (services_.files == nullptr) services_.files = &platform::SystemFiles();
  // The program-wide variables as the program starts: a process makes one
  // window, whose start-up relies on them; a test makes many.
  logunit::DecimalSeparator.assign(1, ',');
  logunit::Wide = false;
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(kApplicationTitle);
  setFont(WindowFont());
  // A file dropped anywhere on the window, the fields included, reaches
  // the window's own drop handling.
  setAcceptDrops(true);
  SetUpDialogs();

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
  KeepOnScreen();
}

// The default or stored position may put part of the window off the screen
// (a stored position from a larger screen, the wide layout on a small one):
// only then is it moved just inside the screen's available area, taskbars
// and panels left free. The screen is the one that holds the window's
// centre, or the primary one.
void TForm1::KeepOnScreen() {
  const QSize outer = size().grownBy(ExpectedFrame(*this).value_or(QMargins()));
  const QRect frame(pos(), outer);
  QScreen* screen = QGuiApplication::screenAt(frame.center());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QPoint inside = KeptInside(frame, screen->availableGeometry());
  if (inside != pos()) move(inside);
}

TForm1::~TForm1() {
  // Focus moves while the window goes away; none of it is a leave.
  disconnect(qApp, &QApplication::focusChanged, this, nullptr);
  input_block_.reset();
  hide();
  Guarded([this] { DoneForm(); });
  if (Form1 == this) Form1 = nullptr;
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
  InFile->SetText(TextFromBytes(platform::AbsoluteName(name)));
  const std::string log = BytesFromText(InFile->text());
  OpenDialog.InitialDir = TextFromBytes(FolderPart(log));
  OpenDialog.FileName = InFile->text();
  Outfile->SetText(TextFromBytes(WithTxtExtension(log)));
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

// ---------------------------------------------------------------------------
// What a run reports

void TForm1::ShowStatus(const std::string& text) {
  status_label_->setText(TextFromBytes(text));
  if (StatusBar->isVisible()) StatusBar->repaint();
}

void TForm1::ShowError(const std::string& text) {
  services_.boxes->ShowError(TextFromBytes(text));
}

QString TForm1::StatusText() const {
  return status_label_->text();
}

// ---------------------------------------------------------------------------
// SettingsView

Field* TForm1::FieldOf(TextField field) const {
  return this->*kFieldMembers[static_cast<std::size_t>(field)];
}

QCheckBox* TForm1::BoxOf(CheckBox box) const {
  return this->*kBoxMembers[static_cast<std::size_t>(box)];
}

std::string TForm1::Text(TextField field) const {
  return BytesFromText(FieldOf(field)->text());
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
  FieldOf(field)->SetText(TextFromBytes(text));
}

void TForm1::SetChecked(CheckBox box, bool checked) {
  BoxOf(box)->setChecked(checked);
}

void TForm1::SetDecimalSeparator(const std::string& separator) {
  logunit::DecimalSeparator = separator;
}

bool TForm1::WideFlag() const {
  return logunit::Wide;
}

void TForm1::SetWideFlag(bool wide) {
  logunit::Wide = wide;
}

}  // namespace tessellog
