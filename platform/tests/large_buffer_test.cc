// The run's large buffers: all of the size asked for is usable, they start
// where a large page can back them, and a move hands the memory over once.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/large_buffer.h"

namespace tessellog::platform {
namespace {

constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;

TEST(LargeBuffer, EveryByteOfEverySizeIsUsableAndStartsOnALargePage) {
  for (const std::size_t size : {std::size_t{1}, std::size_t{4096}, std::size_t{256} << 10,
                                 std::size_t{3} << 20, (std::size_t{4} << 20) + 1}) {
    SCOPED_TRACE(size);
    LargeBuffer buffer(size);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer.size(), size);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data()) % kLargePage, 0u);
    // The last byte too: a mapping cut short at its end would fault here.
    std::memset(buffer.data(), 0x5A, size);
    EXPECT_EQ(buffer.data()[size - 1], 0x5A);
  }
}

TEST(LargeBuffer, AMoveHandsTheMemoryOverAndLeavesNoneBehind) {
  LargeBuffer first(1 << 20);
  char* const data = first.data();
  data[0] = 'x';
  LargeBuffer second(std::move(first));
  EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): emptied on purpose
  EXPECT_EQ(second.data(), data);
  EXPECT_EQ(second.data()[0], 'x');
  LargeBuffer third(4096);
  third = std::move(second);  // gives back third's own memory
  EXPECT_EQ(third.data(), data);
  EXPECT_EQ(third.size(), std::size_t{1} << 20);
  EXPECT_FALSE(LargeBuffer(0));
}

}  // namespace
}  // namespace tessellog::platform
