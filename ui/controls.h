// The two control kinds of the main window that behave differently from
// Qt's stock widgets.
#pragma once

#include <QLineEdit>
#include <QPushButton>

class QKeyEvent;

namespace tessellog {

// A single-line field with a typed-length limit and optional lower-case
// conversion.
//
// The limit bounds what the user types, pastes or drops: a keystroke that
// would make the text longer than the limit is refused, and pasted text is
// cut to what still fits. A text the program sets with SetText stays whole,
// however long, and the user may then shorten it but not lengthen it.
// Qt's maxLength would cut program texts too, so the field keeps maxLength
// at max(limit, current length): Qt's own insertion rules then refuse and cut
// user input exactly as wanted, while program texts raise the bound first.
//
// A lower-case field turns every letter into lower case as it enters: typed,
// pasted, dropped or set by the program.
class Field : public QLineEdit {
  Q_OBJECT
 public:
  // typed_limit 0 means no limit.
  Field(QWidget* parent, const QString& name, int typed_limit, bool lower_case);

  // The program's text setter: converts case, never cuts, and emits
  // textChanged exactly when the resulting text differs from the current one.
  // An equal text changes nothing, cursor and selection included; a field
  // whose whole text was selected has its new text selected.
  void SetText(const QString& text);

  int TypedLimit() const { return typed_limit_; }

  // A field for a file name: while it does not have the focus and its text
  // is wider than the field, it shows the end of the text (the file's own
  // name) whole, after an ellipsis, instead of a text cut at both ends.
  void ShowEndWhenCut(bool on) { show_end_ = on; }
  // What the field shows while it does not have the focus.
  QString ShownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect TextArea() const;
  void FitBound();

  int typed_limit_;
  bool lower_case_;
  bool show_end_ = false;
};

// A push button that is never a default button: Enter or Return presses it
// only while it has the focus (Qt's buttons outside dialogs react to Space
// only), and only without Shift, Ctrl or Alt.
class Button : public QPushButton {
  Q_OBJECT
 public:
  Button(QWidget* parent, const QString& name, const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace tessellog
