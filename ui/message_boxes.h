// The program's two message boxes, behind a small interface so that tests
// can record what would have been shown.
#pragma once

#include <QString>
#include <memory>

class QMessageBox;

namespace tessellog {

// The application title: the main window's caption and the caption of the
// default error box.
inline const QString kApplicationTitle = QStringLiteral("Brindlework Tessellog");

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // The run's error box: modal, titled "Fehler", error icon, the text, one
  // "OK" button; returns when it is closed.
  virtual void ShowError(const QString& text) = 0;
  // The application's default error box for an error that ended a handler:
  // the message followed by ".", the application title, stop icon, one OK.
  virtual void ShowDefaultError(const QString& message) = 0;
};

// The real boxes, shown with exec(), centred on the screen.
class QtMessageBoxes : public MessageBoxes {
 public:
  void ShowError(const QString& text) override;
  void ShowDefaultError(const QString& message) override;
};

// The boxes QtMessageBoxes shows, built but not shown.
std::unique_ptr<QMessageBox> MakeErrorBox(const QString& text);
std::unique_ptr<QMessageBox> MakeDefaultErrorBox(const QString& message);

}  // namespace tessellog
