#include "ui/controls.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QValidator>
#include <algorithm>
#include <limits>

namespace tessellog {

namespace {

// Qt runs the validator on every change, by the user and by the program, and
// takes its fixed-up text; letter by letter keeps the length (and so the
// cursor) unchanged.
class LowerCaseValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& /*pos*/) const override {
    for (QChar& c : input) c = c.toLower();
    return Acceptable;
  }
};

QString Lowered(const QString& text) {
  QString result = text;
  for (QChar& c : result) c = c.toLower();
  return result;
}

constexpr int kNoLimit = std::numeric_limits<int>::max();

}  // namespace

Field::Field(QWidget* parent, const QString& name, int typed_limit, bool lower_case)
    : QLineEdit(parent), typed_limit_(typed_limit), lower_case_(lower_case) {
  setObjectName(name);
  setMaxLength(typed_limit_ > 0 ? typed_limit_ : kNoLimit);
  if (lower_case_) setValidator(new LowerCaseValidator(this));
  // Connected before anyone else, so the bound is right again before other
  // handlers see the change.
  connect(this, &QLineEdit::textChanged, this, [this] { FitBound(); });
}

void Field::SetText(const QString& text) {
  const QString value = lower_case_ ? Lowered(text) : text;
  if (value == this->text()) return;
  // A field entered with the keyboard has its whole text selected; a new
  // text put there by the program (the rule of the field just left rewrites
  // this one too) keeps it that way.
  const bool whole_selected = hasSelectedText() && selectedText() == this->text();
  if (typed_limit_ > 0 && value.size() > maxLength()) {
    // Raising the bound keeps the current text, cursor aside; the text is
    // replaced right after.
    setMaxLength(static_cast<int>(value.size()));
  }
  setText(value);
  FitBound();
  if (whole_selected) selectAll();
}

// Lowers the bound after the text got shorter than a long program text.
// setMaxLength resets cursor and selection, so both are put back.
void Field::FitBound() {
  if (typed_limit_ <= 0) return;
  const int wanted = std::max(typed_limit_, static_cast<int>(text().size()));
  if (maxLength() <= wanted) return;
  const int cursor = cursorPosition();
  const int selection_start = selectionStart();
  const int selection_length = static_cast<int>(selectedText().size());
  setMaxLength(wanted);
  if (selection_start >= 0 && selection_length > 0) {
    // Keep the cursor at the same end of the selection as before.
    if (cursor == selection_start) {
      setSelection(selection_start + selection_length, -selection_length);
    } else {
      setSelection(selection_start, selection_length);
    }
  } else {
    setCursorPosition(cursor);
  }
}

// Where QLineEdit puts its text: the style's contents rectangle less the
// text margins and the line edit's own fixed margins (2 pixels beside the
// text, 1 above and below).
QRect Field::TextArea() const {
  QStyleOptionFrame option;
  initStyleOption(&option);
  return style()
      ->subElementRect(QStyle::SE_LineEditContents, &option, this)
      .marginsRemoved(textMargins())
      .adjusted(2, 1, -2, -1);
}

QString Field::ShownText() const {
  if (!show_end_ || hasFocus()) return text();
  return fontMetrics().elidedText(text(), Qt::ElideLeft, TextArea().width());
}

void Field::paintEvent(QPaintEvent* event) {
  const QString shown = ShownText();
  if (shown == text()) {
    QLineEdit::paintEvent(event);
    return;
  }
  QPainter painter(this);
  QStyleOptionFrame option;
  initStyleOption(&option);
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
  painter.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
  painter.drawText(TextArea(), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

Button::Button(QWidget* parent, const QString& name, const QString& text)
    : QPushButton(text, parent) {
  setObjectName(name);
  setAutoDefault(false);
  setDefault(false);
}

void Button::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  const auto held = event->modifiers() &
                    (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (enter && held == Qt::NoModifier) {
    click();
    return;
  }
  QPushButton::keyPressEvent(event);
}

}  // namespace tessellog
