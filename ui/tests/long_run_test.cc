// The window during a run that takes a while: its thread goes on serving it
// and showing the row counter, shows that it is busy, takes no input, and
// carries out a close asked for meanwhile once the run has ended.
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "ui/controls.h"
#include "ui/logunit.h"
#include "ui/tests/form_test.h"

namespace tessellog::uitest {
namespace {

// The system's files, with the run's first write held until the test lets
// it go (or a few seconds have passed, so that a run that holds the
// window's thread fails the test instead of hanging it).
class HeldFiles final : public platform::ForwardingFileSystem {
 public:
  HeldFiles() : ForwardingFileSystem(platform::SystemFiles()) {}

  // True once the run waits at its first write.
  bool Waiting() {
    std::lock_guard lock(mutex_);
    return waiting_;
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

  int Write(platform::FileHandle handle, const void* data, std::size_t size,
            std::size_t& written) override {
    {
      std::unique_lock lock(mutex_);
      waiting_ = true;
      changed_.wait_for(lock, std::chrono::seconds(5), [this] { return released_; });
      waiting_ = false;
    }
    return target().Write(handle, data, size, written);
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool waiting_ = false;
  bool released_ = false;
};

// Serves the window's thread until `done` holds or two seconds have passed.
bool ServeUntil(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 2000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

class LongRunTest : public FormTest {
 protected:
  // A window on a log of `records` 4-byte records, shown and active, whose
  // run waits at its first write until `during` has run on the window's
  // thread. Returns the window once the run command has ended.
  TForm1& RunWith(int records, const std::function<void(TForm1&)>& during) {
    std::string log;
    for (int i = 0; i < records; ++i) log += Records({{1, 2, 3, 4}});
    WriteFile(QStringLiteral("trip.bin"), log);
    run_files = &held;
    TForm1& form = Make({PathOf(QStringLiteral("trip.bin"))});
    form.Use16BitTemp->setChecked(false);
    ShowActive();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTimer::singleShot(0, &form, [this, &form, during] {
      waited = ServeUntil([this] { return held.Waiting(); });
      if (waited) during(form);
      held.Release();
    });
    form.RunButton->click();
    return form;
  }

  HeldFiles held;
  bool waited = false;
};

// The window's thread serves the window while the run goes on: what is
// posted to it is handled (the test's own check here, the row counter, and
// paint events: desktop_run_test.sh looks at the real window), and input
// stays blocked.
TEST_F(LongRunTest, WindowIsServedAndShowsTheRowCounterWhileTheRunGoesOn) {
  QString status;
  TForm1& form = RunWith(20000, [&](TForm1& f) {
    ServeUntil([&] { return f.StatusText().contains(QStringLiteral("(Zeile ")); });
    status = f.StatusText();
  });
  ASSERT_TRUE(waited) << "the run held the window's thread";
  EXPECT_TRUE(status.startsWith(QStringLiteral("Auswertung läuft... (Zeile ")))
      << status.toStdString();
  EXPECT_EQ(form.StatusText(), QStringLiteral("Tessellog 2.2"));
  const std::string table = ReadFile(PathOf(QStringLiteral("trip.txt")));
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 20001);
}

TEST_F(LongRunTest, BusyCursorDuringTheRunAndInputStaysBlocked) {
  bool busy = false;
  TForm1& form = RunWith(10, [&](TForm1& f) {
    busy = QApplication::overrideCursor() != nullptr &&
           QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    QTest::mouseClick(f.useDate, Qt::LeftButton);
  });
  ASSERT_TRUE(waited);
  EXPECT_TRUE(busy);
  EXPECT_TRUE(form.useDate->isChecked());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the cursor is restored after the run";
}

TEST_F(LongRunTest, CloseDuringTheRunClosesTheWindowOnceTheTableIsComplete) {
  bool closed_at_once = true;
  TForm1& form = RunWith(5000, [&](TForm1& f) { closed_at_once = f.close(); });
  ASSERT_TRUE(waited);
  EXPECT_FALSE(closed_at_once);
  EXPECT_FALSE(form.isVisible());
  const std::string table = ReadFile(PathOf(QStringLiteral("trip.txt")));
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 5001);
  made.reset();  // as the program ends: the settings are saved
  EXPECT_TRUE(StoredText(*store, "InFile").has_value());
}

// An error box during the run is answered with the ordinary arrow, over a
// window that still takes no input; a close asked for while it is open
// comes after the run.
TEST_F(LongRunTest, ErrorBoxOfARunShowsTheArrowCursorAndCloseWaitsForTheRun) {
  WriteFile(QStringLiteral("trip.bin"), Records({{1, 2, 3, 4}}));
  TForm1& form = Make({PathOf(QStringLiteral("trip.bin"))});
  ShowActive();
  form.Outfile->SetText(PathOf(QStringLiteral("no/such/folder/out.txt")));
  bool arrow = false;
  boxes.while_open = [&] {
    arrow = QApplication::overrideCursor() == nullptr;
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
  };
  form.RunButton->click();
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].status, QStringLiteral("Ein Fehler ist aufgetreten."));
  EXPECT_FALSE(boxes.calls[0].window_takes_input);
  EXPECT_TRUE(arrow);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(form.isVisible());
}

}  // namespace
}  // namespace tessellog::uitest
