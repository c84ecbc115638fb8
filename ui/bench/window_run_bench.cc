// How much a conversion started from the window costs beyond the same
// conversion by tessellog-convert: the window's status line, its row counter
// and everything else it does during a run.
//
// usage: tessellog-window-bench [LOG] [ROUNDS] [CONVERTER]
//
// LOG (default /tmp/tessellog-window-bench.bin) is written first when it does
// not exist: 100 MB of 5-byte records without end marker, the same bytes
// every time. Each round converts it once from the window (its run button,
// as a click does) and once by the converter (-q, the same settings), in
// alternating order, each into a fresh output file in a scratch folder under
// $TMPDIR, removed right after its run so that its writing back cannot slow
// the next one; the first round checks that both tables are equal. Prints
// the seconds of both and their ratio per round, then the median ratio and
// the spread. ROUNDS 0 makes one run from the window only, for
//   valgrind --tool=callgrind --toggle-collect='tessellog::TForm1::RunButtonClick()'
// to compare with the converter's --toggle-collect='tessellog::Convert(*'.
//
// Run it with the platform the window is meant for, e.g.
//   TMPDIR=/dev/shm xvfb-run -a tessellog-window-bench
// (QT_QPA_PLATFORM=offscreen leaves out the X server's share; a folder in
// memory leaves out the disk's).
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/log_record.h"
#include "settings/key_store.h"
#include "ui/byte_text.h"
#include "ui/controls.h"
#include "ui/logunit.h"

namespace {

constexpr std::uint64_t kLogRecords = 20'000'000;  // 5 bytes each: 100 MB

class PrintingBoxes : public tessellog::MessageBoxes {
 public:
  void ShowError(const QString& text) override { Print(text); }
  void ShowDefaultError(const QString& message) override { Print(message + QLatin1Char('.')); }
  bool failed = false;

 private:
  void Print(const QString& text) {
    std::fprintf(stderr, "box: %s\n", text.toUtf8().constData());
    failed = true;
  }
};

class NoChooser : public tessellog::FileChooser {
 public:
  std::optional<tessellog::ChosenFile> OpenFile(QWidget*, const tessellog::FileDialog&) override {
    return std::nullopt;
  }
  std::optional<tessellog::ChosenFile> SaveFile(QWidget*, const tessellog::FileDialog&) override {
    return std::nullopt;
  }
};

bool Exists(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

// A logger's day over and over: positions, shocks that start and end
// transports, temperatures and luminance that vary; never the end marker.
void WriteLog(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  std::vector<unsigned char> block;
  block.reserve(5 * 65536);
  std::uint32_t state = 12345;
  for (std::uint64_t i = 0; i < kLogRecords; ++i) {
    state = state * 1664525u + 1013904223u;
    const unsigned shock = (state >> 8) % 97 == 0 ? (state >> 16) % 1024 : 0;
    const unsigned temp = 2560 + (state >> 20) % 1280;
    const tessellog::LogRecord record{
        static_cast<std::uint8_t>((i / 720) % 64), static_cast<std::uint16_t>(shock),
        static_cast<std::uint16_t>(temp), static_cast<std::uint8_t>((i / 60) % 200)};
    const std::size_t at = block.size();
    block.resize(at + tessellog::kRecordSize16BitTemp);
    tessellog::EncodeRecord(record, tessellog::kRecordSize16BitTemp, &block[at]);
    if (block.size() >= 5 * 65536) {
      out.write(reinterpret_cast<const char*>(block.data()),
                static_cast<std::streamsize>(block.size()));
      block.clear();
    }
  }
  out.write(reinterpret_cast<const char*>(block.data()),
            static_cast<std::streamsize>(block.size()));
}

double RunConverter(const std::string& converter, const std::string& log,
                    const std::string& table) {
  QElapsedTimer clock;
  clock.start();
  const pid_t child = ::fork();
  if (child == 0) {
    ::execl(converter.c_str(), converter.c_str(), "-q", "--16bit-temp", "--start", "05.03 09:07:03",
            "-o", table.c_str(), "--", log.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", converter.c_str());
    std::exit(1);
  }
  return seconds;
}

double RunWindow(tessellog::TForm1& form, const std::string& table) {
  form.Outfile->SetText(tessellog::TextFromBytes(table));
  QElapsedTimer clock;
  clock.start();
  form.RunButton->click();
  return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

bool SameFiles(const std::string& a, const std::string& b) {
  std::ifstream x(a, std::ios::binary);
  std::ifstream y(b, std::ios::binary);
  std::vector<char> p(1 << 20);
  std::vector<char> q(1 << 20);
  while (x && y) {
    x.read(p.data(), static_cast<std::streamsize>(p.size()));
    y.read(q.data(), static_cast<std::streamsize>(q.size()));
    if (x.gcount() != y.gcount() || !std::equal(p.begin(), p.begin() + x.gcount(), q.begin())) {
      return false;
    }
  }
  return !x && !y;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const std::string log = argc > 1 ? argv[1] : "/tmp/tessellog-window-bench.bin";
  const int rounds = argc > 2 ? std::max(0, std::atoi(argv[2])) : 7;
  const std::string converter = argc > 3 ? argv[3] : TESSELLOG_CONVERT_PATH;
  if (!Exists(log)) {
    std::printf("writing %s\n", log.c_str());
    WriteLog(log);
  }

  QTemporaryDir scratch;
  const std::string folder = scratch.path().toStdString();
  std::unique_ptr<tessellog::KeyStore> store = tessellog::MakeMemoryKeyStore();
  PrintingBoxes boxes;
  NoChooser chooser;
  tessellog::TForm1::Services services;
  services.store = store.get();
  services.chooser = &chooser;
  services.boxes = &boxes;
  services.clock = [] { return QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3)); };
  services.arguments = {log};
  tessellog::TForm1 form(std::move(services));
  form.show();
  for (int i = 0; i < 20; ++i) {
    QCoreApplication::processEvents();
    ::usleep(10'000);
  }
  if (!form.RunButton->isEnabled() || !form.Use16BitTemp->isChecked()) {
    std::fprintf(stderr, "the window does not offer a run of %s\n", log.c_str());
    return 1;
  }

  if (rounds == 0) {
    const std::string table = folder + "/window.txt";
    std::printf("window run: %.3f s\n", RunWindow(form, table));
    std::remove(table.c_str());
    return boxes.failed ? 1 : 0;
  }
  std::printf("platform %s, scratch %s, %d rounds\n",
              QGuiApplication::platformName().toUtf8().constData(), folder.c_str(), rounds);
  std::printf("round  window s  converter s  ratio\n");
  std::vector<double> ratios;
  for (int round = 0; round < rounds; ++round) {
    const std::string window_table = folder + "/window.txt";
    const std::string converter_table = folder + "/converter.txt";
    const bool keep = round == 0;  // for the comparison
    const auto window_run = [&] {
      ::sync();
      const double seconds = RunWindow(form, window_table);
      if (!keep) std::remove(window_table.c_str());
      return seconds;
    };
    const auto converter_run = [&] {
      ::sync();
      const double seconds = RunConverter(converter, log, converter_table);
      if (!keep) std::remove(converter_table.c_str());
      return seconds;
    };
    double window = 0;
    double cli = 0;
    if (round % 2 == 0) {
      window = window_run();
      cli = converter_run();
    } else {
      cli = converter_run();
      window = window_run();
    }
    if (boxes.failed) return 1;
    if (keep) {
      const bool same = SameFiles(window_table, converter_table);
      std::remove(window_table.c_str());
      std::remove(converter_table.c_str());
      if (!same) {
        std::fprintf(stderr, "the two tables differ\n");
        return 1;
      }
    }
    ratios.push_back(window / cli);
    std::printf("%5d  %8.3f  %11.3f  %5.3f\n", round + 1, window, cli, window / cli);
    std::fflush(stdout);
  }
  std::vector<double> sorted = ratios;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted.size() % 2 == 1
                            ? sorted[sorted.size() / 2]
                            : (sorted[sorted.size() / 2 - 1] + sorted[sorted.size() / 2]) / 2;
  std::printf("ratio window/converter: median %.3f, min %.3f, max %.3f\n", median, sorted.front(),
              sorted.back());
  return 0;
}
