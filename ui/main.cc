// The program entry: the application object, the main window, the message
// loop, and the window's destruction at the end.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSocketNotifier>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io_failure.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/termination.h"
#include "settings/key_store.h"
#include "ui/choosers.h"
#include "ui/logunit.h"
#include "ui/message_boxes.h"
#include "ui/pictures.h"
#include "ui/program_arguments.h"

namespace {

// A request to end the program (logout, kill, Ctrl+C in a terminal) ends the
// message loop as closing the window does, so the settings are saved on the
// way out instead of being lost with the process. The loop picks it up as
// soon as the window's thread is free again.
void EndLoopOnTerminationRequests(QObject* owner) {
  const tessellog::platform::FileHandle requests = tessellog::platform::WatchTerminationRequests();
  if (requests == tessellog::platform::kNoFile) return;
  auto* notifier =
      new QSocketNotifier(static_cast<qintptr>(requests), QSocketNotifier::Read, owner);
  QObject::connect(notifier, &QSocketNotifier::activated, owner, [requests] {
    tessellog::platform::TakeTerminationRequest(requests);
    QCoreApplication::exit(0);
  });
}

// The arguments that QApplication left, program name excluded, as the
// system passed them: on Linux the bytes of argv, so that a file name that
// is not valid UTF-8 stays whole.
std::vector<std::string> ProgramArguments(int argc, char* argv[]) {
#ifdef _WIN32
  static_cast<void>(argc);
  static_cast<void>(argv);
  std::vector<std::string> arguments;
  for (const QString& argument : QCoreApplication::arguments().mid(1)) {
    arguments.push_back(argument.toStdString());
  }
  return arguments;
#else
  return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

}  // namespace

namespace {

// Reports a command line that is refused; the exit status for that.
int UsageError(const std::string& error) {
  tessellog::platform::PrintToParentConsole();
  std::fprintf(stderr, "tessellog: %s\n„tessellog --help“ zeigt alle Optionen.\n", error.c_str());
  return 2;
}

// Help and version are what was asked for: when they cannot be written (a
// full disk, a closed standard output), the program says so and fails, as
// coreutils' programs do.
int WriteInformation(const std::string& text) {
  tessellog::platform::PrintToParentConsole();
  tessellog::platform::WriteStandardOutput(text);
  const int error = tessellog::platform::CloseStandardOutput();
  if (error == 0) return 0;
  const std::string message = "tessellog: Schreibfehler auf der Standardausgabe: " +
                              tessellog::IoMessage(tessellog::IoFailure::System(error)) + "\n";
  std::fputs(message.c_str(), stderr);
  return 1;
}

}  // namespace

#if !defined(_WIN32) && !defined(__APPLE__)
namespace {

// Whether the window has nothing to appear on: no desktop session (a
// console, ssh without X forwarding) and no window system asked for. Qt
// would end the program with an abort and an English message of its own.
bool LacksWindowSystem(int argc, char* argv[]) {
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  if (set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY")) return false;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "-platform") return false;
  }
  return true;
}

}  // namespace
#endif

namespace {

// What is answered before the toolkit starts, with no display needed and
// no setting read or written: help, the version, and a program that has no
// window system to appear on. Nothing when the window is to open.
std::optional<int> AnsweredWithoutWindow(int argc, char* argv[]) {
  switch (tessellog::FindInformationRequest(std::vector<std::string>(argv + 1, argv + argc))) {
    case tessellog::InformationRequest::kHelp:
      return WriteInformation(tessellog::HelpText());
    case tessellog::InformationRequest::kVersion:
      return WriteInformation("tessellog " TESSELLOG_VERSION "\n");
    case tessellog::InformationRequest::kNone:
      break;
  }
#if !defined(_WIN32) && !defined(__APPLE__)
  if (LacksWindowSystem(argc, argv)) {
    // A command line that would be refused anyway is refused first: that is
    // what the user has to mend before a desktop would help.
    const tessellog::LogArgument early = tessellog::FindLogArgument(
        tessellog::WithoutToolkitOptions(std::vector<std::string>(argv + 1, argv + argc)));
    if (!early.error.empty()) return UsageError(early.error);
    std::fputs(
        "tessellog: keine grafische Sitzung (DISPLAY und WAYLAND_DISPLAY sind nicht gesetzt).\n"
        "Das Fenster braucht einen Desktop; ohne Fenster wandelt tessellog-convert Logdateien "
        "um.\n",
        stderr);
    return 1;
  }
#endif
  return std::nullopt;
}

// Qt's own texts (the choosers, the overwrite prompt) in the user's
// language where the translations are installed. A Qt linked into the
// program (Windows) has no installed translations: the German ones are
// built in there.
void InstallQtTexts(QTranslator& qt_texts) {
#ifdef _WIN32
  const QString qt_translations = QStringLiteral(":/translations");
#else
  const QString qt_translations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#endif
  if (qt_texts.load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                    qt_translations)) {
    QApplication::installTranslator(&qt_texts);
  }
}

// The window with its services, for the log named on the command line (if
// any), until it is closed or the program is asked to end; its exit status.
int RunWindow(const tessellog::LogArgument& log) {
  tessellog::QtMessageBoxes boxes;
  tessellog::QtFileChooser chooser;
  std::unique_ptr<tessellog::KeyStore> store = tessellog::MakeDefaultKeyStore();

  tessellog::TForm1::Services services;
  services.store = store.get();
  services.chooser = &chooser;
  services.boxes = &boxes;
  if (log.log) services.arguments.push_back(*log.log);

  auto form = std::make_unique<tessellog::TForm1>(std::move(services));
  form->show();
  EndLoopOnTerminationRequests(form.get());
  const int result = QApplication::exec();
  // Hides the window, saves the settings, then the controls go.
  form.reset();
  return result;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (const std::optional<int> answered = AnsweredWithoutWindow(argc, argv)) return *answered;
  tessellog::platform::PrepareProcess();
  QApplication app(argc, argv);
  // Qt has taken its own options out of argv by now.
  const tessellog::LogArgument log = tessellog::FindLogArgument(ProgramArguments(argc, argv));
  if (!log.error.empty()) return UsageError(log.error);
  // The title goes into the window caption and the default error box only:
  // Qt would append an application display name to every window title,
  // "Fehler" included, so none is set.
  QApplication::setApplicationName(QStringLiteral("tessellog"));
  QApplication::setWindowIcon(tessellog::MainIcon());
  QTranslator qt_texts;
  InstallQtTexts(qt_texts);
  return RunWindow(log);
}
