// The program entry: the application object, the main window, the message
// loop, and the window's destruction at the end.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

#include "choosers.h"
#include "key_store.h"
#include "logunit.h"
#include "message_boxes.h"
#include "pictures.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  // The title goes into the window caption and the default error box only:
  // Qt would append an application display name to every window title,
  // "Fehler" included, so none is set.
  QApplication::setApplicationName(QStringLiteral("tessellog"));
  QApplication::setWindowIcon(tessellog::MainIcon());

  // Qt's own texts (the choosers, the overwrite prompt) in the user's
  // language where the translations are installed.
  QTranslator qt_texts;
  if (qt_texts.load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(&qt_texts);
  }

  tessellog::QtMessageBoxes boxes;
  tessellog::QtFileChooser chooser;
  std::unique_ptr<tessellog::KeyStore> store = tessellog::MakeDefaultKeyStore();

  tessellog::TForm1::Services services;
  services.store = store.get();
  services.chooser = &chooser;
  services.boxes = &boxes;
  // Qt has taken its own options out of the list by now.
  services.arguments = QCoreApplication::arguments().mid(1);

  auto form = std::make_unique<tessellog::TForm1>(std::move(services));
  form->show();
  const int result = QApplication::exec();
  // Hides the window, saves the settings, then the controls go.
  form.reset();
  return result;
}
