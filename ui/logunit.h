// The main window: its controls, its two layouts, its input rules and
// commands, and the start-up and shutdown of the program around it. The
// controls are described row by row in form_layout.h; the class is
// implemented in logunit.cc (life, start-up, shutdown and the adapters to
// the settings store and a run), form_build.cc (controls and layouts) and
// form_input.cc (input rules, choosers and the run).
#pragma once

#include <QDateTime>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/convert.h"
#include "platform/file.h"
#include "settings/key_store.h"
#include "settings/settings_view.h"
#include "ui/choosers.h"
#include "ui/message_boxes.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QStatusBar;

namespace tessellog {

class Button;
class Field;
class InputBlocker;
struct ControlRow;

// The two program-wide values without a control. They live for the whole run
// and are reached by the settings store through the window.
namespace logunit {
// Put in place of every "." of a temperature text; one character, or empty
// only while an empty stored value has been loaded without the start-up
// default following it.
extern std::string DecimalSeparator;
// The window uses the wide layout. Set off as the window is created, then
// changed only by loading the settings.
extern bool Wide;
}  // namespace logunit

// The row counter comes every 100 records; the window shows it at most
// this often. Every other status text is shown at once.
inline constexpr int kCounterPaintInterval = 50;  // milliseconds

class TForm1;
// The program's main window, set as it comes into being (before InitForm
// runs) and cleared when it is destroyed.
extern TForm1* Form1;

class TForm1 : public QWidget, public SettingsView {
  Q_OBJECT
 public:
  // What the window relies on from outside; all must outlive the window.
  struct Services {
    KeyStore* store = nullptr;       // the settings key
    FileChooser* chooser = nullptr;  // OpenDialog and SaveDialog are shown through it
    MessageBoxes* boxes = nullptr;   // "Fehler" box and the default error box
    // Command-line arguments, program name and options excluded, as the
    // system passed them; the first names a log.
    std::vector<std::string> arguments;
    std::function<QDateTime()> clock;       // local date and time; empty: the machine's
    platform::FileSystem* files = nullptr;  // what a run reads and writes; null: the system's
  };

  // Builds every control in the standard layout and its defaults, then runs
  // InitForm. An error escaping InitForm goes to the default error box
  // before the window is shown; the window is then usable as it stands.
  explicit TForm1(Services services);
  // Hides the window, runs DoneForm (an error goes to the default error box),
  // then the controls go.
  ~TForm1() override;

  // Start-up and shutdown.
  void InitForm();
  void DoneForm();
  void ReadDate();
  void SaveSettings();
  void LoadSettings();
  void wide();
  // A log named on the command line or dropped on the window: InFile gets
  // it as an absolute name, OpenDialog starts at it, Outfile gets its ".txt"
  // name; each field that changes runs the enabling rules.
  void TakeLogName(const std::string& name);

  // Input rules and commands. EditCheck and CheckStartinfo take the field
  // that was left.
  void CheckEnable();
  void EditCheck(Field* field);
  void CheckStartinfo(Field* field);
  void FileOpenButtonClick();
  void FileSaveButtonClick();
  void RunButtonClick();
  // What the run buttons do: RunButtonClick, its error to the default error
  // box, then a close that was asked for during the run.
  void RunCommand();
  // While a run blocks the window's thread, no input reaches the window.
  bool InputBlocked() const;

  // What a run reports, on the window's thread: a status text (painted at
  // once, so that it stands before whatever comes next) and an error (the
  // "Fehler" box). The run's reporter hands both over from its thread, and
  // the row counter at most every kCounterPaintInterval.
  void ShowStatus(const std::string& text);
  void ShowError(const std::string& text);

  // SettingsView (and ParameterView).
  std::string Text(TextField field) const override;
  bool Checked(CheckBox box) const override;
  std::string DecimalSeparator() const override;
  std::int32_t Top() const override;
  std::int32_t Left() const override;
  void SetTop(std::int32_t top) override;
  void SetLeft(std::int32_t left) override;
  void SetText(TextField field, const std::string& text) override;
  void SetChecked(CheckBox box, bool checked) override;
  void SetDecimalSeparator(const std::string& separator) override;
  bool WideFlag() const override;
  void SetWideFlag(bool wide) override;

  // The status line's text.
  QString StatusText() const;
  // The controls under their names in form_fields.h.
  Field* FieldOf(TextField field) const;
  QCheckBox* BoxOf(CheckBox box) const;

  // The controls, named as in the window definition (object names alike);
  // those whose name does not tell what they are say it here.
  QGroupBox* AuswertenBox;
  QGroupBox* OptionenBox;
  QGroupBox* StartinformationenBox;
  QGroupBox* ParameterBox;
  QStatusBar* StatusBar;
  Button* RunButton;        // "Los geht's" of the standard layout
  Button* SimpleRunButton;  // the same, of the wide layout

  QCheckBox* useDate;
  QCheckBox* useTime;
  QCheckBox* useSeconds;
  QCheckBox* usePos;
  QCheckBox* useTemp;
  QCheckBox* useShocks;
  QCheckBox* useLum;
  QCheckBox* useTrans;
  QCheckBox* CorrectLum;
  QCheckBox* Use16BitTemp;

  QLabel* Label10;  // "Datum:", before the day and month fields
  QLabel* Label11;  // "Uhrzeit:", before the three time fields
  Field* DayEdit;
  Field* MonthEdit;
  Field* HourEdit;
  Field* MinuteEdit;
  Field* Secondedit;  // the start second (the name's case is the window's own)

  QLabel* Label8;  // "Logdatei:", over InFile
  Field* InFile;
  Button* FileOpenButton;  // shows OpenDialog for InFile
  QLabel* Label9;          // "Ausgabedatei:", over Outfile
  Field* Outfile;
  Button* BitBtn1;  // the output's chooser button: shows SaveDialog for Outfile
  Field* ReduceDataEdit;
  QLabel* Label2;  // ReduceDataEdit's caption
  Field* MaxShocksEdit;
  QLabel* Label3;  // MaxShocksEdit's caption
  Field* TransportDelayEdit;
  QLabel* Label1;  // TransportDelayEdit's caption
  Field* TransportThresholdEdit;
  QLabel* Label4;  // TransportThresholdEdit's caption
  Field* TransportMaxEdit;
  QLabel* Label5;  // TransportMaxEdit's caption
  Field* StretchLumEdit;
  QLabel* Label6;  // StretchLumEdit's caption
  Field* StretchTempEdit;
  QLabel* Label7;  // StretchTempEdit's caption

  FileDialog OpenDialog;
  FileDialog SaveDialog;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // form_build.cc
  void BuildControls();
  QWidget* ControlOf(const ControlRow& row) const;
  void ApplyLayout(bool wide_layout);
  void BuildFocusOrder();
  void DockStatusBar();
  void KeepOnScreen();
  void FitWideFrame();
  void SetFieldState(Field* field, bool enabled);

  // form_input.cc
  void Connect();
  // Connects `signal` of `sender` to `handler`, run through Guarded.
  template <typename Sender, typename Signal>
  void ConnectGuarded(Sender* sender, Signal signal, void (TForm1::*handler)());
  void OnFocusChanged(QWidget* old_focus, QWidget* new_focus);
  void OnEscape();
  void FollowBox(CheckBox box);
  void SetUpDialogs();
  const char* RefusedFiles(const ConvertSettings& settings) const;
  void ConvertOnWorker(const ConvertSettings& settings);

  // Runs a handler; an error leaving it goes to the default error box.
  void Guarded(const std::function<void()>& handler) noexcept;

  Services services_;
  QLabel* status_label_;  // the status bar's one text
  int status_height_ = 23;
  std::unique_ptr<InputBlocker> input_block_;  // while a run blocks the window
  bool close_asked_ = false;                   // the window was closed during a run
};

}  // namespace tessellog
