// The enabling rules look at the log file only when a name or a column box
// changes; the file may be gone or closed to the program by the time the
// run button is pressed. The run then reports the log that cannot be
// opened, and the window comes back as after any run.
#include <QDir>
#include <QFile>
#include <cerrno>
#include <functional>

#include "ui/controls.h"
#include "ui/tests/form_test.h"

namespace tessellog::uitest {
namespace {

struct SpoiledLog {
  const char* label;
  std::function<void(const QString& log, testing::FaultyFiles& files)> spoil;
  friend void PrintTo(const SpoiledLog& c, std::ostream* out) { *out << c.label; }
};

class SpoiledLogTest : public FormTest, public ::testing::WithParamInterface<SpoiledLog> {};

TEST_P(SpoiledLogTest, RunReportsTheLogFailureAndRestoresTheWindow) {
  const QString log = WriteFile("trip.bin", Records({{197, 16, 40, 90}, {255, 255, 255, 255}}));
  TForm1& form = Make({log});
  ShowActive();
  ASSERT_TRUE(form.RunButton->isEnabled());
  GetParam().spoil(log, files);
  form.RunButton->click();
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].kind, BoxCall::kError);
  EXPECT_EQ(boxes.calls[0].text, QStringLiteral("Logdatei kann nicht geöffnet werden!"));
  EXPECT_EQ(boxes.calls[0].status, QStringLiteral("Ein Fehler ist aufgetreten."));
  EXPECT_FALSE(QFile::exists(PathOf("trip.txt")));
  EXPECT_EQ(form.StatusText(), QStringLiteral("Tessellog 2.2"));
  EXPECT_TRUE(form.isEnabled());
  EXPECT_TRUE(form.RunButton->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpoiledLogTest,
    ::testing::Values(SpoiledLog{"ReplacedByAFolder",
                                 [](const QString& log, testing::FaultyFiles&) {
                                   QFile::remove(log);
                                   QDir().mkdir(log);
                                 }},
                      // Root reads every file whatever its permissions, so the
                      // refusal comes from files that fail where told.
                      SpoiledLog{"ReadingRefused",
                                 [](const QString&, testing::FaultyFiles& files) {
                                   files.Inject(testing::FaultyFiles::Op::kOpen, 1, EACCES);
                                 }}),
    [](const auto& test) { return std::string(test.param.label); });

}  // namespace
}  // namespace tessellog::uitest
