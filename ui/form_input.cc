// What the window does with input: the connections, leaving a field, Esc,
// drops, the enabling and field rules, the choosers and the run.
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QPointer>
#include <QShortcut>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "common/enabling_rules.h"
#include "engine/convert_settings.h"
#include "engine/file_names.h"
#include "platform/names.h"
#include "ui/byte_text.h"
#include "ui/controls.h"
#include "ui/drops.h"
#include "ui/form_layout.h"
#include "ui/input_blocker.h"
#include "ui/logunit.h"
#include "workbook/workbook.h"

namespace tessellog {

namespace {

// The enabling rules' test on the log-file name. Only a regular file
// counts: a FIFO, a socket or a device would make a run wait for a writer
// or never end.
bool NamesExistingFile(const QString& name) {
  return platform::IsRegularFile(BytesFromText(name));
}

// The busy cursor over the window while it lives, the arrow over a message
// box that is shown meanwhile (see Pause).
class BusyCursor {
 public:
  BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

  // Undoes the busy cursor while `shown` runs.
  template <typename Shown>
  static void Pause(Shown shown) {
    QApplication::restoreOverrideCursor();
    struct Again {
      ~Again() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    } again;
    shown();
  }
};

// The reporter a run on the worker thread talks to. Status texts and error
// boxes go to the window's thread, in order; an error box holds the run
// until it is closed. The row counter, reported every 100 records, only
// leaves its latest value for the window to show on its own time, so that
// it costs the run next to nothing.
class WorkerReporter : public ConvertReporter {
 public:
  explicit WorkerReporter(TForm1& form) : form_(form) {}

  void ShowStatus(const std::string& text) override {
    passes_.store(kNone, std::memory_order_relaxed);
    QMetaObject::invokeMethod(
        &form_, [this, text] { form_.ShowStatus(text); }, Qt::QueuedConnection);
  }

  void ShowProgress(std::uint64_t passes) override {
    passes_.store(passes, std::memory_order_relaxed);
  }

  void ShowError(const std::string& text) override {
    passes_.store(kNone, std::memory_order_relaxed);
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        &form_,
        [this, &text, &failure] {
          try {
            BusyCursor::Pause([this, &text] { form_.ShowError(text); });
          } catch (...) {
            failure = std::current_exception();
          }
        },
        Qt::BlockingQueuedConnection);
    if (failure) std::rethrow_exception(failure);
  }

  // The row counter reported since the last call, if any.
  std::optional<std::uint64_t> TakePasses() {
    const std::uint64_t passes = passes_.exchange(kNone, std::memory_order_relaxed);
    if (passes == kNone) return std::nullopt;
    return passes;
  }

 private:
  static constexpr std::uint64_t kNone = ~std::uint64_t{0};
  TForm1& form_;
  std::atomic<std::uint64_t> passes_{kNone};
};

}  // namespace

template <typename Sender, typename Signal>
void TForm1::ConnectGuarded(Sender* sender, Signal signal, void (TForm1::*handler)()) {
  connect(sender, signal, this,
          [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
}

void TForm1::Connect() {
  for (std::size_t i = 0; i < kCheckBoxCount; ++i) {
    const auto box = static_cast<CheckBox>(i);
    if (RunsEnablingRules(box))
      ConnectGuarded(BoxOf(box), &QCheckBox::toggled, &TForm1::CheckEnable);
  }
  for (std::size_t i = 0; i < kTextFieldCount; ++i) {
    const auto field = static_cast<TextField>(i);
    if (RunsEnablingRules(field)) {
      ConnectGuarded(FieldOf(field), &QLineEdit::textChanged, &TForm1::CheckEnable);
    }
  }
  ConnectGuarded(FileOpenButton, &QPushButton::clicked, &TForm1::FileOpenButtonClick);
  ConnectGuarded(BitBtn1, &QPushButton::clicked, &TForm1::FileSaveButtonClick);
  for (Button* button : {RunButton, SimpleRunButton}) {
    connect(button, &QPushButton::clicked, this, &TForm1::RunCommand);
  }
  connect(qApp, &QApplication::focusChanged, this, &TForm1::OnFocusChanged);
  // RunButton is the window's cancel button. A shortcut matches Esc alone,
  // never with Shift, Ctrl or Alt, and only while this window is active and
  // enabled; it comes before the focused control, so no field is left.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  escape->setAutoRepeat(false);
  ConnectGuarded(escape, &QShortcut::activated, &TForm1::OnEscape);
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

// ---------------------------------------------------------------------------
// Input rules

// A box of kFollowingBoxes takes the state of the box it follows and can be
// changed by hand only while that one is ticked.
void TForm1::FollowBox(CheckBox box) {
  const auto rule = std::find_if(std::begin(kFollowingBoxes), std::end(kFollowingBoxes),
                                 [box](const FollowingBox& r) { return r.box == box; });
  QCheckBox* follower = BoxOf(box);
  if (BoxOf(rule->follows)->isChecked()) {
    follower->setEnabled(true);
    follower->setChecked(true);
  } else {
    follower->setChecked(false);
    follower->setEnabled(false);
  }
}

void TForm1::CheckEnable() {
  // 1. Time.
  FollowBox(CheckBox::useSeconds);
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
  FollowBox(CheckBox::CorrectLum);
  SetFieldState(StretchLumEdit, useLum->isChecked());
  // 5. Temperature.
  FollowBox(CheckBox::Use16BitTemp);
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
  std::int32_t month = FieldNumber(BytesFromText(MonthEdit->text()));
  std::int32_t day = FieldNumber(BytesFromText(DayEdit->text()));
  std::int32_t hour = FieldNumber(BytesFromText(HourEdit->text()));
  std::int32_t minute = FieldNumber(BytesFromText(MinuteEdit->text()));
  std::int32_t second = FieldNumber(BytesFromText(Secondedit->text()));
  if (month < 1) month = 1;
  if (day < 1) day = 1;
  if (month > 12) month = 12;
  if (day > MonthLengths[static_cast<std::size_t>(month - 1)]) {
    day = MonthLengths[static_cast<std::size_t>(month - 1)];
  }
  if (hour > 23) hour = 23;
  if (minute > 59) minute = 59;
  if (second > 59) second = 59;
  MonthEdit->SetText(QString::number(month));
  DayEdit->SetText(QString::number(day));
  HourEdit->SetText(QString::number(hour));
  MinuteEdit->SetText(QString::number(minute));
  Secondedit->SetText(QString::number(second));
}

// ---------------------------------------------------------------------------
// Choosers and the run

void TForm1::SetUpDialogs() {
  OpenDialog.Filters = {{QStringLiteral("Log-Dateien (*.bin)"), QStringLiteral("*.bin")},
                        {QStringLiteral("Alle Dateien (*.*)"), QStringLiteral("*.*")}};
  SaveDialog.Filters = {{QStringLiteral("Textdateien (*.txt)"), QStringLiteral("*.txt")},
                        {QStringLiteral("Alle Dateien (*.*)"), QStringLiteral("*.*")},
                        {QStringLiteral("Excel-Arbeitsmappe (*.xlsx)"), QStringLiteral("*.xlsx")}};
  SaveDialog.OverwritePrompt = true;
}

void TForm1::FileOpenButtonClick() {
  OpenDialog.InitialDir = TextFromBytes(FolderPart(BytesFromText(InFile->text())));
  OpenDialog.FileName = InFile->text();
  const std::optional<ChosenFile> chosen = services_.chooser->OpenFile(this, OpenDialog);
  if (!chosen) return;
  OpenDialog.FileName = chosen->fileName;
  OpenDialog.FilterIndex = chosen->filterIndex;
  InFile->SetText(chosen->fileName);
  Outfile->SetText(TextFromBytes(WithTxtExtension(BytesFromText(chosen->fileName))));
}

void TForm1::FileSaveButtonClick() {
  SaveDialog.InitialDir = TextFromBytes(FolderPart(BytesFromText(Outfile->text())));
  SaveDialog.FileName = Outfile->text();
  const std::optional<ChosenFile> chosen = services_.chooser->SaveFile(this, SaveDialog);
  if (!chosen) return;
  SaveDialog.FileName = chosen->fileName;
  SaveDialog.FilterIndex = chosen->filterIndex;
  Outfile->SetText(chosen->fileName);
}

// The run command as both run buttons (and Esc) give it: the run, an error
// that ends it going to the default error box, then a close of the window
// that was asked for while the run went on.
void TForm1::RunCommand() {
  Guarded([this] { RunButtonClick(); });
  if (std::exchange(close_asked_, false)) close();
}

void TForm1::RunButtonClick() {
  // The window takes no input while the run goes on, but keeps its look,
  // so that the row counter stays readable; only the run buttons show that
  // nothing can be started now. A focused run button loses the focus as it
  // is disabled, and gets it back afterwards. A close asked for meanwhile is
  // kept for the end of the run.
  QPointer<QWidget> focused = focusWidget();
  input_block_ = std::make_unique<InputBlocker>(this, [this] { close_asked_ = true; });
  const BusyCursor busy;
  const bool simple_was_enabled = SimpleRunButton->isEnabled();
  RunButton->setEnabled(false);
  SimpleRunButton->setEnabled(false);
  ShowStatus(std::string(kRunningStatus));
  if (isVisible()) repaint();

  std::exception_ptr failure;
  try {
    const ConvertSettings settings = ReadParameters(*this);
    if (const char* refusal = RefusedFiles(settings)) {
      ShowStatus(std::string(kFailureStatus));
      BusyCursor::Pause([this, refusal] { ShowError(refusal); });
    } else {
      ConvertOnWorker(settings);
    }
  } catch (...) {
    failure = std::current_exception();
  }

  ShowStatus(kIdleStatus);
  // Input that queued up during the run arrives now and is dropped.
  QCoreApplication::processEvents();
  input_block_.reset();
  RunButton->setEnabled(true);
  SimpleRunButton->setEnabled(simple_was_enabled);
  if (focused != nullptr && focused->isEnabled() && focused->isVisible()) {
    focused->setFocus(Qt::OtherFocusReason);
  }
  if (failure) std::rethrow_exception(failure);
}

// Convert on a thread of its own, so that this thread goes on serving the
// window (painting it, while the input blocker keeps its input away) until
// the run has ended. What the run reports comes here in the order it was
// reported; an error that ends the run is thrown here.
void TForm1::ConvertOnWorker(const ConvertSettings& settings) {
  WorkerReporter reporter(*this);
  std::exception_ptr failure;
  bool ended = false;
  platform::FileSystem& files = *services_.files;
  std::unique_ptr<QThread> worker(QThread::create([&settings, &reporter, &files, &failure] {
    try {
      // A table, or a workbook for an output name ending in .xlsx.
      workbook::ConvertAny(settings, reporter, files, workbook::LinkedXlsxWriter());
    } catch (...) {
      failure = std::current_exception();
    }
  }));
  // Queued behind every report the run posted before it ended.
  connect(
      worker.get(), &QThread::finished, this, [&ended] { ended = true; }, Qt::QueuedConnection);
  QTimer counter;
  counter.callOnTimeout(this, [this, &reporter] {
    if (const std::optional<std::uint64_t> passes = reporter.TakePasses()) {
      ShowStatus(ProgressText(*passes));
    }
  });
  counter.start(kCounterPaintInterval);
  worker->start();
  // Not a nested event loop: a request to end the program (which ends
  // every running loop) must not end this wait before the run has ended.
  while (!ended) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  worker->wait();
  if (failure) std::rethrow_exception(failure);
}

// The window's own test of the two names before a run, so that no run
// waits without end: a log that is not a regular file (a FIFO without
// writer, a device that never ends) and an existing output that is not one
// (a FIFO without reader) are refused, with the engine's texts for a log
// that cannot be opened and an output that cannot be created. Returns the
// text, or nullptr when the run may go ahead.
const char* TForm1::RefusedFiles(const ConvertSettings& settings) const {
  if (!platform::IsRegularFile(settings.InFile)) return OpenFailureText(OpenFailure::kLog);
  if (platform::Exists(settings.Outfile) && !platform::IsRegularFile(settings.Outfile))
    return OpenFailureText(OpenFailure::kOutput);
  return nullptr;
}

bool TForm1::InputBlocked() const {
  return input_block_ != nullptr;
}

}  // namespace tessellog
