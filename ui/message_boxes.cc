#include "ui/message_boxes.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include "ui/window_frame.h"

namespace tessellog {

namespace {

// Without a parent (the main window blocks its input during a run, and a
// child box of it would share that) and centred on the screen by its outer
// frame. The box is placed before it first appears, once its size is
// settled, so that it appears in its place and never moves.
class CentredBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

  void Centre() {
    // As QMessageBox fixes it when shown; a window manager frames a window
    // of fixed size differently (no grip for resizing).
    adjustSize();
    setFixedSize(size());
    centred_size_ = size();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    const QSize outer = size().grownBy(ExpectedFrame(*this).value_or(QMargins()));
    move(area.x() + (area.width() - outer.width()) / 2,
         area.y() + (area.height() - outer.height()) / 2);
  }

 protected:
  // QMessageBox settles its size once more as it is shown; should that
  // differ, the box is centred again.
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    if (size() != centred_size_) Centre();
  }

 private:
  QSize centred_size_;
};

std::unique_ptr<QMessageBox> MakeBox(const QString& title, const QString& text,
                                     const QString& button_text) {
  auto box = std::make_unique<CentredBox>();
  box->setIcon(QMessageBox::Critical);
  box->setWindowTitle(title);
  box->setText(text);
  box->setTextFormat(Qt::PlainText);
  box->setWindowModality(Qt::ApplicationModal);
  QPushButton* ok = box->addButton(button_text, QMessageBox::AcceptRole);
  box->setDefaultButton(ok);
  box->setEscapeButton(ok);
  box->Centre();
  return box;
}

}  // namespace

std::unique_ptr<QMessageBox> MakeErrorBox(const QString& text) {
  return MakeBox(QStringLiteral("Fehler"), text, QStringLiteral("OK"));
}

std::unique_ptr<QMessageBox> MakeDefaultErrorBox(const QString& message) {
  return MakeBox(kApplicationTitle, message + QLatin1Char('.'), QStringLiteral("OK"));
}

void QtMessageBoxes::ShowError(const QString& text) {
  MakeErrorBox(text)->exec();
}

void QtMessageBoxes::ShowDefaultError(const QString& message) {
  MakeDefaultErrorBox(message)->exec();
}

}  // namespace tessellog
