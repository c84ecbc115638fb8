#include "message_boxes.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace tessellog {

namespace {

// Without a parent (the main window is disabled during a run, and a child
// box of it would be disabled too) and centred on the screen once its size
// is known, which QMessageBox settles only as it is shown.
class CentredBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    const QSize outer = frameGeometry().size();
    move(area.x() + (area.width() - outer.width()) / 2,
         area.y() + (area.height() - outer.height()) / 2);
  }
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
