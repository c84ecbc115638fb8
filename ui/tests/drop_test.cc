// Files dropped on the window from a file manager. The drag events go to
// the window's native window, as the window system delivers them, so Qt
// picks the control under the pointer and the controls' own drop handling
// takes part.
#include <QCheckBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGroupBox>
#include <QMimeData>
#include <QUrl>
#include <QWindow>
#include <cstdio>

#include "ui/byte_text.h"
#include "ui/controls.h"
#include "ui/tests/form_test.h"

namespace tessellog::uitest {
namespace {

class DropTest : public FormTest {
 protected:
  // Drags `data` over the point `at` of `control` and drops it there;
  // returns whether the window accepted the drop.
  bool Drop(QWidget* control, const QMimeData& data) {
    // The events go to the top-level window, so the control's centre is converted to that window's
    // coordinates; Qt then finds the control from the position.
    const QPoint at = control->mapTo(made.get(), control->rect().center());
    // There is no native window until the form has been shown, so each test calls ShowActive()
    // before its first drop.
    QWindow* window = made->windowHandle();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    // A refused entry ends the drag without a drop event, so false can mean a refusal at either
    // stage.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    return drop.isAccepted();
  }

  // Callers pass *Urls(...) directly: the temporary lives until Drop returns, and sendEvent
  // delivers at once, so the data outlasts both events.
  static std::unique_ptr<QMimeData> Urls(const QList<QUrl>& urls) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
  }
};

TEST_F(DropTest, OneDroppedLogIsTakenLikeTheCommandLineArgument) {
  const QString log = WriteFile("trip.bin", Records({{255, 255, 255, 255}}));
  TForm1& form = Make();
  ShowActive();
  // The button has to start out disabled, or finding it enabled after the drop would prove
  // nothing.
  ASSERT_FALSE(form.RunButton->isEnabled());
  // A typed output name is in place before the first drop, which must replace it with the name
  // derived from the log, "trip.bin" giving "trip.txt".
  form.Outfile->SetText(QStringLiteral("typed before.txt"));
  // Text fields, a check box, a group box and the form itself: the drop has to work whatever lies
  // under the pointer, including fields that handle dropped text on their own.
  const std::vector<QWidget*> targets = {form.InFile, form.Outfile, form.useTemp, form.ParameterBox,
                                         &form};
  for (QWidget* target : targets) {
    SCOPED_TRACE(target->objectName().toStdString());
    // Emptied on each pass, so that the path found afterwards comes from this drop and not from
    // the one before.
    form.InFile->SetText(QString());
    EXPECT_TRUE(Drop(target, *Urls({QUrl::fromLocalFile(log)})));
    EXPECT_EQ(form.InFile->text(), log) << "the path, not the URL";
    EXPECT_EQ(form.Outfile->text(), PathOf("trip.txt"));
    EXPECT_EQ(form.OpenDialog.InitialDir, TextFromBytes(dir.path()) + QLatin1Char('/'));
    EXPECT_EQ(form.OpenDialog.FileName, log);
    EXPECT_TRUE(form.RunButton->isEnabled()) << "the enabling rules ran";
    EXPECT_TRUE(form.Use16BitTemp->isChecked());
  }
  EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(DropTest, AnythingButOneLocalFileIsRefused) {
  const QString log = WriteFile("trip.bin", "");
  const QString other = WriteFile("other.bin", "");
  TForm1& form = Make();
  ShowActive();
  // Both fields hold names that no case contains, so a drop that is refused but still changes a
  // field is noticed.
  form.InFile->SetText(QStringLiteral("kept.bin"));
  form.Outfile->SetText(QStringLiteral("kept.txt"));
  struct Case {
    const char* label;
    std::unique_ptr<QMimeData> data;
  };
  // The text is the path of a log that exists; what it lacks is a URL, so being plain text is the
  // only reason to refuse it.
  auto text = std::make_unique<QMimeData>();
  text->setText(log);
  // Both files of the first case exist, so their number alone decides there. The case with a
  // server puts the same log's path behind a host name.
  Case cases[] = {
      {"two files", Urls({QUrl::fromLocalFile(log), QUrl::fromLocalFile(other)})},
      {"a folder", Urls({QUrl::fromLocalFile(TextFromBytes(dir.path()))})},
      {"a file that is gone", Urls({QUrl::fromLocalFile(PathOf("gone.bin"))})},
      {"a web address", Urls({QUrl(QStringLiteral("https://example.org/trip.bin"))})},
      {"another machine's file", Urls({QUrl(QStringLiteral("file://server") + log)})},
      {"plain text", std::move(text)},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_FALSE(Drop(form.InFile, *c.data));
    EXPECT_EQ(form.InFile->text(), QStringLiteral("kept.bin"));
    EXPECT_EQ(form.Outfile->text(), QStringLiteral("kept.txt"));
  }
}

#ifndef _WIN32
// Left out on Windows, where file names are not plain byte strings.
TEST_F(DropTest, DroppedNameKeepsBytesThatAreNotUtf8) {
  // The byte FC followed by "l" is not valid UTF-8. In the URL it becomes "%FC", while the slashes
  // are exempt from the encoding and go on separating the folders.
  const std::string name = dir.path() + "/m\xFCll.bin";
  FILE* file = std::fopen(name.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  TForm1& form = Make();
  ShowActive();
  // A file manager sends the name's bytes percent-encoded.
  const QUrl url =
      QUrl::fromEncoded("file://" + QByteArray::fromStdString(name).toPercentEncoding("/"));
  EXPECT_TRUE(Drop(form.InFile, *Urls({url})));
  // Compared as bytes, so a replacement character anywhere on the way from the URL to the field
  // would fail the test.
  EXPECT_EQ(form.Text(TextField::InFile), name);
  EXPECT_TRUE(form.RunButton->isEnabled());
}

#endif

TEST_F(DropTest, NoDropWhileARunBlocksTheWindow) {
  const QString log = WriteFile("trip.bin", "");
  TForm1& form = Make();
  ShowActive();
  // A log that does not exist makes the run end in an error box, which gives the test a moment
  // inside the run.
  form.InFile->SetText(PathOf("gone.bin"));
  // The run reports the missing log while it still blocks the window.
  bool accepted = true;
  // The drop is tried from within the box's call. Since accepted starts as true, the test also
  // fails if this function is never run.
  boxes.while_open = [&] { accepted = Drop(form.Outfile, *Urls({QUrl::fromLocalFile(log)})); };
  form.SimpleRunButton->click();
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_FALSE(accepted);
  // The name of the missing log must still be there: the dropped one exists and would have
  // replaced it.
  EXPECT_EQ(form.InFile->text(), PathOf("gone.bin"));
}

}  // namespace
}  // namespace tessellog::uitest
