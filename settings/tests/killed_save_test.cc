// A save killed at any moment leaves a whole file: each value is either
// from the save before or from the one that was killed, with the killed
// save's values forming a prefix of the table order.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "common/error.h"
#include "settings/key_store.h"
#include "settings/settings_store.h"
#include "test_support/file_contents.h"
#include "test_support/key_values.h"
#include "test_support/scratch_folder.h"
#include "test_support/window_stand_in.h"

namespace tessellog::testing {
namespace {

namespace fs = std::filesystem;

// True when `file` is `from` with a prefix replaced by the same prefix of `to`.
bool IsPartlySaved(const std::vector<RawValue>& file, const std::vector<RawValue>& from,
                   const std::vector<RawValue>& to) {
  std::size_t k = 0;
  while (k < file.size() && k < to.size() && file[k] == to[k]) ++k;
  return std::equal(file.begin() + k, file.end(), from.begin() + k, from.end());
}

TEST(KilledSaveTest, FileHoldsOldOrNewValuesAfterAKillAtAnyMoment) {
  ScratchFolder folder;
  const std::string path = folder.path() + "/brindlework/tessellog.reg";
  auto store = MakeFileKeyStore(path);
  const WindowState a = DefaultWindow();
  const WindowState b = ChangedWindow();
  const std::vector<RawValue> values_a = ValuesOf(a);
  const std::vector<RawValue> values_b = ValuesOf(b);

  FakeSettingsView view_a(a), view_b(b);
  const auto start = std::chrono::steady_clock::now();
  SaveSettings(*store, view_b);
  const auto one_save = std::chrono::steady_clock::now() - start;
  const auto longest = std::chrono::duration_cast<std::chrono::microseconds>(one_save * 3) +
                       std::chrono::microseconds(2000);

  std::mt19937 random(20240611);
  std::uniform_int_distribution<long> delay(0, longest.count());
  int partial = 0;
  int left_temporary = 0;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      try {
        for (;;) {
          SaveSettings(*store, view_a);
          SaveSettings(*store, view_b);
        }
      } catch (...) {
      }
      ::_exit(1);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself";

    const std::vector<RawValue> file = StoredValues(*store);
    ASSERT_EQ(file.size(), 28u);
    EXPECT_TRUE(IsPartlySaved(file, values_a, values_b) || IsPartlySaved(file, values_b, values_a))
        << ReadFile(path);
    if (file != values_a && file != values_b) ++partial;
    FakeSettingsView loaded;
    LoadSettings(*store, loaded);  // throws if any value were missing or broken

    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path())) {
      const std::string name = entry.path().filename().string();
      const bool temporary = name.starts_with(".tessellog.reg.tmp-");
      EXPECT_TRUE(name == "tessellog.reg" || name == "tessellog.reg.lock" || temporary) << name;
      if (temporary) ++left_temporary;
    }
    // The next save starts from what the killed one left.
    SaveSettings(*store, view_b);
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path())) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".tessellog.reg.tmp-"));
    }
    EXPECT_EQ(StoredValues(*store), values_b);
  }
  // Not conditions: how often the kill fell amid a save, and amid writing
  // one value's file.
  RecordProperty("KilledBetweenValues", partial);
  RecordProperty("KilledWithTemporaryFileOpen", left_temporary);
}

}  // namespace
}  // namespace tessellog::testing
