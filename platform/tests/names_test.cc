// What a program learns about a name a user gave it, and a file put in
// another's place.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/names.h"
#include "test_support/file_contents.h"
#include "test_support/scratch_folder.h"

namespace tessellog::platform {
namespace {

// Runs a test in a scratch folder as the current one and goes back after.
class CurrentFolderTest : public ::testing::Test {
 protected:
  // The folder is read back with getcwd, which gives its name with symbolic links resolved, and
  // not taken from dir_.path(). before_ has to be stored ahead of chdir, as the destructor goes
  // back there.
  CurrentFolderTest() {
    std::vector<char> buffer(4096);
    EXPECT_NE(::getcwd(buffer.data(), buffer.size()), nullptr);
    before_ = buffer.data();
    EXPECT_EQ(::chdir(dir_.path().c_str()), 0);
    EXPECT_NE(::getcwd(buffer.data(), buffer.size()), nullptr);
    folder_ = buffer.data();
  }
  // The body runs before the members are destroyed, so the process has already left the scratch
  // folder when dir_ goes.
  ~CurrentFolderTest() override { EXPECT_EQ(::chdir(before_.c_str()), 0); }

  testing::ScratchFolder dir_;
  std::string before_;
  std::string folder_;
};

TEST_F(CurrentFolderTest, RelativeNamesAreTakenFromTheCurrentFolder) {
  struct Case {
    std::string name;
    std::string absolute;  // after the current folder
  };
  // Single dots and doubled slashes drop out, so ./logs//trip.bin becomes /logs/trip.bin after the
  // folder, while a leading .. is kept as written. The byte FC is not valid UTF-8 here and must
  // pass through unchanged.
  const Case cases[] = {
      {"trip.bin", "/trip.bin"},
      {"build/sample/trip.bin", "/build/sample/trip.bin"},
      {"./logs//trip.bin", "/logs/trip.bin"},
      {"logs/./trip.bin", "/logs/trip.bin"},
      {"../trip.bin", "/../trip.bin"},
      {"m\xFCll.bin", "/m\xFCll.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AbsoluteName(c.name), folder_ + c.absolute);
  }
  EXPECT_EQ(AbsoluteName("/home/anna/trip.bin"), "/home/anna/trip.bin");
  EXPECT_EQ(AbsoluteName(""), "");
}

TEST(NamesTest, OnlyARegularFileIsOne) {
  testing::ScratchFolder dir;
  const std::string folder = dir.path();
  const std::string file = folder + "/trip.bin";
  const std::string fifo = folder + "/pipe.bin";
  const std::string link = folder + "/link.bin";
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ::close(fd);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
  struct Case {
    std::string name;
    bool regular;
    bool exists;
    bool folder;
  };
  // A symbolic link is judged by the file it leads to. The FIFO and /dev/zero exist but are
  // neither regular file nor folder.
  const Case cases[] = {
      {file, true, true, false},         {link, true, true, false},
      {fifo, false, true, false},        {folder, false, true, true},
      {"/dev/zero", false, true, false}, {folder + "/gone", false, false, false},
      {"", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsRegularFile(c.name), c.regular);
    EXPECT_EQ(Exists(c.name), c.exists);
    EXPECT_EQ(IsFolder(c.name), c.folder);
  }
}

TEST(NamesTest, EveryNameOfAFileLeadsToItsIdentity) {
  testing::ScratchFolder dir;
  testing::WriteFile(dir.Path("trip.bin"), "log");
  // It holds the same bytes as trip.bin, so equal content must not make two files count as one.
  testing::WriteFile(dir.Path("other.bin"), "log");
  std::filesystem::create_directory(dir.Path("sub"));
  std::filesystem::create_symlink(dir.Path("trip.bin"), dir.Path("link.bin"));
  // The target is relative, so the system resolves it from the link's own folder: link-to-link.bin
  // leads to link.bin and that to trip.bin.
  std::filesystem::create_symlink("link.bin", dir.Path("link-to-link.bin"));
  std::filesystem::create_hard_link(dir.Path("trip.bin"), dir.Path("sub/hard.bin"));
  std::filesystem::create_symlink(dir.Path("gone.bin"), dir.Path("dangling.bin"));

  const std::optional<FileIdentity> trip = IdentityOfName(dir.Path("trip.bin"));
  ASSERT_TRUE(trip.has_value());
  FileHandle handle = kNoFile;
  ASSERT_EQ(SystemFiles().OpenForReading(dir.Path("trip.bin"), handle), 0);
  const File open(handle);
  FileIdentity of_handle;
  ASSERT_EQ(IdentityOf(open.get(), of_handle), 0);
  EXPECT_EQ(*trip, of_handle);
  for (const char* name : {"link.bin", "link-to-link.bin", "sub/hard.bin", "sub/../trip.bin"}) {
    EXPECT_EQ(IdentityOfName(dir.Path(name)), trip) << name;
  }
  EXPECT_NE(IdentityOfName(dir.Path("other.bin")), trip);
  EXPECT_NE(IdentityOfName(dir.Path("sub")), trip);
  // The dangling link exists as an entry but leads to no file, and trip.bin/x uses a file as a
  // folder.
  for (const char* name : {"gone.bin", "dangling.bin", "trip.bin/x"}) {
    EXPECT_EQ(IdentityOfName(dir.Path(name)), std::nullopt) << name;
  }
}

TEST(NamesTest, AFolderWhereCaseCountsIsToldSoAndKeepsNoProbe) {
  testing::ScratchFolder dir;
  std::filesystem::create_directory(dir.Path("empty"));
  std::filesystem::create_directory(dir.Path("digits"));
  testing::WriteFile(dir.Path("digits/2026"), "");
  testing::WriteFile(dir.Path("trip.bin"), "");
  // The first two offer no letter whose case could be changed: one is empty, the other holds only
  // 2026. The empty name stands for the scratch folder itself, where trip.bin has letters.
  for (const char* folder : {"empty", "digits", ""}) {
    EXPECT_FALSE(FoldsCase(dir.Path(folder))) << folder;
  }
  EXPECT_FALSE(FoldsCase(dir.Path("missing")));
  // An entry made to find out about case and left there would show here: digits would hold two
  // instead of its single 2026.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path("empty")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path("digits")), {}), 1);
}

// The mask 07777 keeps the permission, set-ID and sticky bits and drops the file type. A failed
// stat gives 0, which no expected value below equals.
mode_t Rights(const std::string& name) {
  struct stat status;
  return ::stat(name.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST(NamesTest, AFilePutInAnothersPlaceTakesItsRights) {
  testing::ScratchFolder dir;
  const std::string from = dir.Path("chart.svg.neu0"), to = dir.Path("chart.svg");
  // A successful MoveOver uses up the source, so each part makes it again. The chmod sets 0600
  // whatever the umask left, which differs from the old file's 0644.
  const auto fresh = [&] {
    testing::WriteFile(from, "new");
    ASSERT_EQ(::chmod(from.c_str(), 0600), 0);
  };

  // Over an old file: its rights, not the new file's.
  fresh();
  testing::WriteFile(to, "old");
  ASSERT_EQ(::chmod(to.c_str(), 0644), 0);
  EXPECT_EQ(MoveOver(from, to), 0);
  EXPECT_EQ(testing::ReadFile(to), "new");
  EXPECT_EQ(Rights(to), 0644u);
  EXPECT_FALSE(Exists(from));

  // Nothing there yet: the new file keeps its own.
  fresh();
  EXPECT_EQ(MoveOver(from, dir.Path("first.svg")), 0);
  EXPECT_EQ(Rights(dir.Path("first.svg")), 0600u);

  // Failures leave the new file where it was, with what it holds.
  fresh();
  std::filesystem::create_directory(dir.Path("folder.svg"));
  EXPECT_EQ(MoveOver(from, dir.Path("folder.svg")), EISDIR);
  EXPECT_EQ(MoveOver(from, dir.Path("missing/chart.svg")), ENOENT);
  EXPECT_EQ(testing::ReadFile(from), "new");
  // chart.svg still holds the text of the first move, and a missing source must not disturb it.
  EXPECT_EQ(MoveOver(dir.Path("gone.svg"), to), ENOENT);
  EXPECT_EQ(testing::ReadFile(to), "new");
}

}  // namespace
}  // namespace tessellog::platform
