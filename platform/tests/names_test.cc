// What a program learns about a name a user gave it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "names.h"
#include "scratch_folder.h"

namespace tessellog::platform {
namespace {

// Runs a test in a scratch folder as the current one and goes back after.
class CurrentFolderTest : public ::testing::Test {
 protected:
  CurrentFolderTest() {
    std::vector<char> buffer(4096);
    EXPECT_NE(::getcwd(buffer.data(), buffer.size()), nullptr);
    before_ = buffer.data();
    EXPECT_EQ(::chdir(dir_.path().c_str()), 0);
    EXPECT_NE(::getcwd(buffer.data(), buffer.size()), nullptr);
    folder_ = buffer.data();
  }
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

}  // namespace
}  // namespace tessellog::platform
