// Saves that fail in the middle, from real faults of the file system, and
// saves of two running copies at once. Whatever happens, the settings file
// stays whole: it parses, holds all 28 values, and each value is one that a
// save wrote.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/error.h"
#include "settings/key_store.h"
#include "settings/settings_store.h"
#include "test_support/as_nobody.h"
#include "test_support/file_contents.h"
#include "test_support/key_values.h"
#include "test_support/scratch_folder.h"
#include "test_support/window_stand_in.h"

namespace tessellog::testing {
namespace {

namespace fs = std::filesystem;

// Passes every call on to the file backend's key, but does `before` just
// ahead of the `nth` value write: the fault then strikes inside the
// backend, at that value.
class KeyWithFaultAhead final : public OpenKey {
 public:
  KeyWithFaultAhead(std::unique_ptr<OpenKey> key, int nth, std::function<void()> before)
      : key_(std::move(key)), countdown_(nth), before_(std::move(before)) {}
  long SetValue(const std::string& name, std::uint32_t type, const void* data,
                std::uint32_t size) override {
    if (--countdown_ == 0) before_();
    return key_->SetValue(name, type, data, size);
  }
  long QueryValue(const std::string& name, std::uint32_t* type, void* data,
                  std::uint32_t* size) override {
    return key_->QueryValue(name, type, data, size);
  }
  long Close() override { return key_->Close(); }

 private:
  std::unique_ptr<OpenKey> key_;
  int countdown_;
  std::function<void()> before_;
};

class StoreWithFaultAhead final : public KeyStore {
 public:
  StoreWithFaultAhead(KeyStore& store, int nth, std::function<void()> before)
      : store_(store), nth_(nth), before_(std::move(before)) {}
  long CreateKey(std::unique_ptr<OpenKey>* key) override {
    std::unique_ptr<OpenKey> inner;
    const long result = store_.CreateKey(&inner);
    if (result == kKeyOk)
      *key = std::make_unique<KeyWithFaultAhead>(std::move(inner), nth_, before_);
    return result;
  }
  long OpenExistingKey(std::unique_ptr<OpenKey>* key) override {
    return store_.OpenExistingKey(key);
  }

 private:
  KeyStore& store_;
  int nth_;
  std::function<void()> before_;
};

// A fault that can be switched on just ahead of a value's write, and off.
struct Fault {
  std::function<void()> on;
  std::function<void()> off;
};

// For every value in turn: saves the changed window over the default one,
// with `fault` striking just ahead of that value's write, and describes in
// one line per value what the save reported and what the file then holds.
// `path` is the settings file, in a folder of its own.
std::string WalkEveryValue(const std::string& path, const Fault& fault) {
  const std::vector<RawValue> before = ValuesOf(DefaultWindow());
  const std::vector<RawValue> after = ValuesOf(ChangedWindow());
  auto store = MakeFileKeyStore(path);
  std::string report;
  for (int nth = 1; nth <= 28; ++nth) {
    FakeSettingsView old_window(DefaultWindow());
    SaveSettings(*store, old_window);
    StoreWithFaultAhead faulty(*store, nth, fault.on);
    FakeSettingsView new_window(ChangedWindow());
    std::string message = "saved";
    try {
      SaveSettings(faulty, new_window);
    } catch (const Error& e) {
      message = e.what();
    }
    fault.off();
    // The values before the failed one are the new ones, the rest the old.
    std::vector<RawValue> expected(after.begin(), after.begin() + nth - 1);
    expected.insert(expected.end(), before.begin() + nth - 1, before.end());
    const bool whole = StoredValues(*store) == expected;
    int others = 0;  // anything but the file and its lock, e.g. a temporary
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path())) {
      const std::string name = entry.path().filename().string();
      if (name != fs::path(path).filename() && name != fs::path(path).filename().string() + ".lock")
        ++others;
    }
    report += std::to_string(nth) + ": " + message + (whole ? ", whole" : ", NOT WHOLE") +
              (others == 0 ? "" : ", leftovers") + "\n";
  }
  return report;
}

std::string ExpectedWalk() {
  std::string report;
  int nth = 0;
  for (const RawValue& value : DefaultKeyValues()) {
    report +=
        std::to_string(++nth) + ": Konnte Daten für '" + value.name + "' nicht setzen, whole\n";
  }
  return report;
}

// A file may not grow past one byte: writing the next value's file fails
// with EFBIG, which binds root too.
TEST(SaveFaultTest, FileSizeLimitAtAnyValueKeepsThePreviousFileWhole) {
  ScratchFolder folder;
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  const sighandler_t old_handler = ::signal(SIGXFSZ, SIG_IGN);
  const Fault fault{[&] {
                      rlimit limit = old_limit;
                      limit.rlim_cur = 1;
                      ::setrlimit(RLIMIT_FSIZE, &limit);
                    },
                    [&] { ::setrlimit(RLIMIT_FSIZE, &old_limit); }};
  EXPECT_EQ(WalkEveryValue(folder.path() + "/tessellog.reg", fault), ExpectedWalk());
  ::signal(SIGXFSZ, old_handler);
}

// A small file system that is filled up just ahead of the value.
TEST(SaveFaultTest, FullDiskAtAnyValueKeepsThePreviousFileWhole) {
  ScratchFolder folder;
  const std::string mount_point = folder.path() + "/small";
  fs::create_directory(mount_point);
  if (::mount("tessellog-test", mount_point.c_str(), "tmpfs", 0, "size=128k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
  }
  fs::create_directory(mount_point + "/settings");
  const std::string filler = mount_point + "/filler";
  const Fault fault{[&] {
                      const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                      static const char block[4096] = {};
                      while (::write(fd, block, sizeof block) > 0) {
                      }
                      ::close(fd);
                    },
                    [&] { fs::remove(filler); }};
  EXPECT_EQ(WalkEveryValue(mount_point + "/settings/tessellog.reg", fault), ExpectedWalk());
  ::umount2(mount_point.c_str(), MNT_DETACH);
}

// The folder stops being writable ahead of the value. Root writes anyway,
// so as root the walk runs in a child process that has become "nobody".
TEST(SaveFaultTest, PermissionLostAtAnyValueKeepsThePreviousFileWhole) {
  ScratchFolder folder;
  const std::string settings_folder = folder.path() + "/settings";
  fs::create_directory(settings_folder);
  const Fault fault{[&] { ::chmod(settings_folder.c_str(), 0555); },
                    [&] { ::chmod(settings_folder.c_str(), 0755); }};
  const std::string path = settings_folder + "/tessellog.reg";
  if (::geteuid() != 0) {
    EXPECT_EQ(WalkEveryValue(path, fault), ExpectedWalk());
    return;
  }
  ::chmod(folder.path().c_str(), 0755);
  if (!GiveToNobody(settings_folder)) GTEST_SKIP() << "no account without rights here";
  const auto report = ReportAsNobody([&] { return WalkEveryValue(path, fault); });
  if (!report) GTEST_SKIP() << "root cannot drop its rights here";
  EXPECT_EQ(*report, ExpectedWalk());
}

// Two copies save over and over at the same time, each its own window,
// while a third reads the file: every read finds all 28 values, each from
// one of the two windows, and the last save leaves its window's values
// alone in the file.
TEST(ConcurrentSaveTest, FileAlwaysHoldsTwentyEightValuesFromTheSaves) {
  ScratchFolder folder;
  const std::string path = folder.path() + "/brindlework/tessellog.reg";
  const WindowState windows[] = {DefaultWindow(), ChangedWindow()};
  const std::vector<RawValue> values[] = {ValuesOf(windows[0]), ValuesOf(windows[1])};
  {
    FakeSettingsView view(windows[0]);
    SaveSettings(*MakeFileKeyStore(path), view);
  }
  constexpr int kSaves = 40;
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = ::fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      auto store = MakeFileKeyStore(path);
      FakeSettingsView view(windows[c]);
      try {
        for (int i = 0; i < kSaves; ++i) SaveSettings(*store, view);
      } catch (...) {
        ::_exit(1);
      }
      ::_exit(0);
    }
  }
  auto store = MakeFileKeyStore(path);
  int reads = 0, mixed = 0, running = 2;
  while (running > 0) {
    for (pid_t& child : children) {
      int status = 0;
      if (child > 0 && ::waitpid(child, &status, WNOHANG) == child) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
        child = 0;
        --running;
      }
    }
    const std::vector<RawValue> file = StoredValues(*store);
    ++reads;
    ASSERT_EQ(file.size(), 28u);
    bool from_a = true, from_b = true;
    for (std::size_t i = 0; i < file.size(); ++i) {
      ASSERT_TRUE(file[i] == values[0][i] || file[i] == values[1][i])
          << "value " << file[i].name << " is from neither window:\n"
          << ReadFile(path);
      from_a = from_a && file[i] == values[0][i];
      from_b = from_b && file[i] == values[1][i];
    }
    if (!from_a && !from_b) ++mixed;
    FakeSettingsView loaded;
    LoadSettings(*store, loaded);  // throws on a missing or broken value
  }
  const std::vector<RawValue> last = StoredValues(*store);
  EXPECT_TRUE(last == values[0] || last == values[1]) << ReadFile(path);
  // Not conditions: how often the file was read, and how often amid a save.
  RecordProperty("Reads", reads);
  RecordProperty("ReadsAmidASave", mixed);
}

}  // namespace
}  // namespace tessellog::testing
