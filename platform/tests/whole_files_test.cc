// Settings-sized files read and replaced whole, and the lock around a
// replacement.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/whole_files.h"
#include "test_support/file_contents.h"
#include "test_support/scratch_folder.h"

namespace tessellog::platform {
namespace {

using namespace std::chrono_literals;

// Hidden names count too, as the iterator skips only . and .., so a leftover temporary file raises
// the number.
std::size_t EntriesIn(const std::string& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

TEST(WholeFilesTest, ReadingTellsWhatStandsAtTheName) {
  testing::ScratchFolder dir;
  testing::WriteFile(dir.Path("ok.reg"), "text");
  testing::WriteFile(dir.Path("big.reg"), std::string(11, 'x'));
  ASSERT_EQ(::mkfifo(dir.Path("pipe.reg").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.Path("folder.reg"));
  struct Case {
    std::string name;
    ReplaceableFile found;
  };
  // With the limit of 10 bytes used below, the 4 bytes of ok.reg fit and the 11 of big.reg are one
  // too many. A file used as a folder fails with ENOTDIR, which counts as absent just like ENOENT.
  const Case cases[] = {
      {dir.Path("ok.reg"), ReplaceableFile::kOk},
      {dir.Path("gone.reg"), ReplaceableFile::kAbsent},
      {dir.Path("gone/x.reg"), ReplaceableFile::kAbsent},
      {dir.Path("ok.reg/x.reg"), ReplaceableFile::kAbsent},
      {dir.Path("pipe.reg"), ReplaceableFile::kNotAFile},  // and no wait for a writer
      {dir.Path("folder.reg"), ReplaceableFile::kNotAFile},
      {dir.Path("big.reg"), ReplaceableFile::kTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    EXPECT_EQ(ReadReplaceableFile(c.name, 10, text), c.found);
    if (c.found == ReplaceableFile::kOk) {
      EXPECT_EQ(text, "text");
    }
  }
}

TEST(WholeFilesTest, ReplacingKeepsTheRightsAndLeavesNoOtherFile) {
  testing::ScratchFolder dir;
  const std::string path = dir.Path("key.reg");
  testing::WriteFile(path, "old");
  // ReplaceFile creates its new file with 0666, which a usual umask of 022 turns into 0644, so
  // 0640 afterwards shows that the old rights were copied.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(ReplaceFile(path, "new", ".key.reg.tmp-"));
  EXPECT_EQ(testing::ReadFile(path), "new");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // One entry means that the old file, which an exchange of names leaves under the temporary one,
  // was unlinked.
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
  EXPECT_TRUE(SyncFileAndFolder(path));

  // A name in a missing folder: nothing is made.
  EXPECT_FALSE(ReplaceFile(dir.Path("gone/key.reg"), "new", ".key.reg.tmp-"));
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(WholeFilesTest, LeftoversAreRemovedByTheirPrefixOnly) {
  testing::ScratchFolder dir;
  // Two match. key.reg lacks the leading dot, and .key.reg.lock parts from the prefix after
  // .key.reg, so both stay.
  for (const char* name : {".key.reg.tmp-1-0", ".key.reg.tmp-2-7", "key.reg", ".key.reg.lock"}) {
    testing::WriteFile(dir.Path(name), "x");
  }
  RemoveFilesStartingWith(dir.path(), ".key.reg.tmp-");
  EXPECT_EQ(EntriesIn(dir.path()), 2u);
  EXPECT_TRUE(std::filesystem::exists(dir.Path("key.reg")));
  EXPECT_TRUE(std::filesystem::exists(dir.Path(".key.reg.lock")));
}

// The lock is between handles, so two handles of one process stand for two
// copies of the program.
TEST(WholeFilesTest, ALockIsWaitedForAndGivenUpAfterTheWait) {
  testing::ScratchFolder dir;
  const std::string lock_path = dir.Path("key.reg.lock");
  File first;
  ASSERT_EQ(TakeFileLock(lock_path, 0ms, first), FileLockResult::kLocked);

  File second;
  // Under flock each open of the file is a holder of its own, so second is refused while first has
  // the lock. After 50 ms the waiting thread keeps the descriptor and closes it once the lock
  // arrives, so it cannot block third for good.
  EXPECT_EQ(TakeFileLock(lock_path, 50ms, second), FileLockResult::kTimedOut);
  EXPECT_FALSE(second.IsOpen());

  // Released while the next one waits: it gets the lock.
  std::thread release([&first] {
    std::this_thread::sleep_for(100ms);
    first.Reset();
  });
  File third;
  // The 60 seconds are only an upper bound: the wait ends once the lock is granted, here after
  // about 100 ms.
  EXPECT_EQ(TakeFileLock(lock_path, 60s, third), FileLockResult::kLocked);
  release.join();

  File fourth;
  EXPECT_EQ(TakeFileLock(dir.Path("gone/key.reg.lock"), 0ms, fourth), FileLockResult::kCannotOpen);
}

}  // namespace
}  // namespace tessellog::platform
