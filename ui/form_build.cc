// Building the window from the rows of form_layout.h: the controls, their
// two layouts, the focus order, the docked status bar and the wide frame.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QStatusBar>
#include <QStyle>
#include <QToolTip>
#include <algorithm>

#include "ui/controls.h"
#include "ui/form_layout.h"
#include "ui/logunit.h"
#include "ui/pictures.h"
#include "ui/window_frame.h"

namespace tessellog {

namespace {

QIcon GlyphIcon(Glyph glyph) {
  switch (glyph) {
    case Glyph::kFileButton:
      return FileButtonGlyph();
    case Glyph::kRunButton:
      return RunButtonGlyph();
    case Glyph::kNone:
      break;
  }
  return QIcon();
}

// Creates the control of one row, with its caption, tip and starting state.
// Texts of fields and states of boxes come afterwards, from form_fields.h.
class ControlMaker {
 public:
  ControlMaker(TForm1& form, const ControlRow& row, QLabel** status_label)
      : form_(form),
        row_(row),
        parent_(row.parent != nullptr ? static_cast<QWidget*>(form.*row.parent) : &form),
        status_label_(status_label) {}

  void operator()(QGroupBox* TForm1::*member) const {
    auto* box = new QGroupBox(Caption(), parent_);
    box->setObjectName(Name());
    form_.*member = box;
  }

  void operator()(QStatusBar* TForm1::*member) const {
    auto* bar = new QStatusBar(parent_);
    bar->setObjectName(Name());
    bar->setSizeGripEnabled(false);
    auto* label = new QLabel(Caption());
    label->setObjectName(QStringLiteral("StatusText"));
    label->setTextFormat(Qt::PlainText);
    bar->addWidget(label, 1);
    form_.*member = bar;
    *status_label_ = label;
  }

  void operator()(Button* TForm1::*member) const {
    auto* button = new Button(parent_, Name(), Caption());
    if (row_.glyph != Glyph::kNone) button->setIcon(GlyphIcon(row_.glyph));
    SetTip(button);
    if (!row_.starts_enabled) button->setEnabled(false);
    if (!row_.starts_visible) button->setVisible(false);
    form_.*member = button;
  }

  void operator()(QCheckBox* TForm1::*member) const {
    auto* box = new QCheckBox(Caption(), parent_);
    box->setObjectName(Name());
    SetTip(box);
    form_.*member = box;
  }

  void operator()(QLabel* TForm1::*member) const {
    auto* label = new QLabel(Caption(), parent_);
    label->setObjectName(Name());
    label->setTextFormat(Qt::PlainText);
    label->setFocusPolicy(Qt::NoFocus);
    form_.*member = label;
  }

  void operator()(Field* TForm1::*member) const {
    auto* field = new Field(parent_, Name(), row_.typed_limit, row_.lower_case);
    field->ShowEndWhenCut(member == &TForm1::InFile || member == &TForm1::Outfile);
    SetTip(field);
    form_.*member = field;
  }

 private:
  QString Name() const { return QLatin1String(row_.name); }
  QString Caption() const { return QString::fromUtf8(row_.caption); }
  void SetTip(QWidget* control) const {
    if (*row_.tip != '\0') control->setToolTip(QString::fromUtf8(row_.tip));
  }

  TForm1& form_;
  const ControlRow& row_;
  QWidget* parent_;
  QLabel** status_label_;
};

}  // namespace

QWidget* TForm1::ControlOf(const ControlRow& row) const {
  return std::visit([this](auto member) -> QWidget* { return this->*member; }, row.member);
}

void TForm1::BuildControls() {
  for (const ControlRow& row : kControls) {
    std::visit(ControlMaker(*this, row, &status_label_), row.member);
  }
  for (std::size_t i = 0; i < kTextFieldCount; ++i) {
    const auto field = static_cast<TextField>(i);
    FieldOf(field)->SetText(QString::fromUtf8(StartingText(field)));
  }
  for (std::size_t i = 0; i < kCheckBoxCount; ++i) {
    const auto box = static_cast<CheckBox>(i);
    BoxOf(box)->setChecked(StartsChecked(box));
  }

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
  for (const ControlRow& row : kControls) {
    QWidget* control = ControlOf(row);
    Place place = row.standard;
    if (wide_layout) {
      if (row.wide.left != kKept) place.left = row.wide.left;
      if (row.wide.top != kKept) place.top = row.wide.top;
      if (row.wide.width != kKept) place.width = row.wide.width;
      if (row.wide.height != kKept) place.height = row.wide.height;
    }
    if (control == StatusBar) {
      status_height_ = place.height;
      continue;
    }
    // Labels are sized to their text; check boxes get at least the room
    // their caption needs beside this style's indicator.
    if (auto* label = qobject_cast<QLabel*>(control)) {
      const QSize hint = label->sizeHint();
      place.width = hint.width();
      place.height = std::max(place.height, hint.height());
    } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
      place.width = std::max(place.width, box->sizeHint().width());
    }
    control->setGeometry(place.left, place.top, place.width, place.height);
  }
  DockStatusBar();
}

void TForm1::BuildFocusOrder() {
  QWidget* const chain[] = {useDate,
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
  for (std::size_t i = 0; i + 1 < std::size(chain); ++i) setTabOrder(chain[i], chain[i + 1]);
}

void TForm1::wide() {
  ApplyLayout(true);
  FitWideFrame();
  for (const ControlRow& row : kControls) {
    if (row.wide_visible >= 0) ControlOf(row)->setVisible(row.wide_visible == 1);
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

}  // namespace tessellog
