// A process's standard streams as a program asks about them, and the
// modules it loads.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/file.h"
#include "platform/process.h"
#include "test_support/file_contents.h"
#include "test_support/scratch_folder.h"

namespace tessellog::platform {
namespace {

// Puts another file in the place of standard input for one test, and the
// old one back after.
class StandardInputTest : public ::testing::Test {
 protected:
  StandardInputTest() : saved_(::dup(0)) {}
  ~StandardInputTest() override {
    if (saved_ < 0) {
      ::close(0);  // as the test program found it
      return;
    }
    EXPECT_EQ(::dup2(saved_, 0), 0);
    ::close(saved_);
  }

  // Standard input reads `name` from now on.
  void ReadFrom(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0) << name;
    ASSERT_EQ(::dup2(fd, 0), 0);
    ::close(fd);
  }

  testing::ScratchFolder dir_;

 private:
  int saved_;  // none when standard input was closed
};

TEST_F(StandardInputTest, IsKnownAsTheFileOfEachOfItsNames) {
  testing::WriteFile(dir_.Path("trip.bin"), "log");
  testing::WriteFile(dir_.Path("other.bin"), "log");
  std::filesystem::create_symlink(dir_.Path("trip.bin"), dir_.Path("link.bin"));
  std::filesystem::create_hard_link(dir_.Path("trip.bin"), dir_.Path("hard.bin"));
  ReadFrom(dir_.Path("trip.bin"));
  for (const char* name : {"trip.bin", "link.bin", "hard.bin"}) {
    EXPECT_TRUE(IsFile(StandardStream::kInput, dir_.Path(name))) << name;
  }
  for (const char* name : {"other.bin", "missing.bin", ""}) {
    EXPECT_FALSE(IsFile(StandardStream::kInput, dir_.Path(name))) << name;
  }
  EXPECT_FALSE(IsFolder(StandardStream::kInput));
  EXPECT_FALSE(IsTerminal(StandardStream::kInput));
  EXPECT_TRUE(SameFile(StandardStream::kInput, StandardStream::kInput));

  // A handle of its own: it stays open when standard input changes.
  File copy = DuplicateStream(StandardStream::kInput);
  ASSERT_TRUE(copy.IsOpen());
  EXPECT_GT(copy.get(), 2);
  ReadFrom(dir_.Path(""));
  EXPECT_TRUE(IsFolder(StandardStream::kInput));
  std::string text;
  EXPECT_TRUE(ReadAll(copy, text, 100));
  EXPECT_EQ(text, "log");
}

TEST_F(StandardInputTest, AClosedOneGetsTheNullDeviceAndIsToldSo) {
  ASSERT_EQ(::close(0), 0);
  const ClosedStreams closed = OpenClosedStandardStreams();
  EXPECT_TRUE(closed.input);
  EXPECT_FALSE(closed.output);
  EXPECT_FALSE(closed.error);
  EXPECT_TRUE(IsFile(StandardStream::kInput, "/dev/null"));
  EXPECT_FALSE(OpenClosedStandardStreams().input);
}

TEST(ProcessTest, AModuleFunctionIsFoundOrTheReasonTold) {
  testing::ScratchFolder dir;
  testing::WriteFile(dir.Path("broken.so"), "no library");
  struct Case {
    std::string path;
    std::string function;
    ModuleLoad load;
  };
  // The C library's mathematics, which every system here has, by the name
  // the loader looks up in its own folders.
  const Case cases[] = {
      {"libm.so.6", "cos", ModuleLoad::kLoaded},
      {"libm.so.6", "no_such_function", ModuleLoad::kNoFunction},
      {dir.Path("broken.so"), "cos", ModuleLoad::kUnloadable},
      {dir.Path("missing.so"), "cos", ModuleLoad::kAbsent},
  };
  ASSERT_TRUE(LoadsModules());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + c.function);
    ModuleEntry entry = nullptr;
    std::string why;
    EXPECT_EQ(LoadModuleFunction(c.path, c.function, entry, why), c.load);
    EXPECT_EQ(entry != nullptr, c.load == ModuleLoad::kLoaded);
    EXPECT_EQ(!why.empty(), c.load == ModuleLoad::kUnloadable) << why;
  }
}

}  // namespace
}  // namespace tessellog::platform
