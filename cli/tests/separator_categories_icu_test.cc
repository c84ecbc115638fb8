// The table of refused separators, made from the Unicode Character Database
// at build time, against the system's ICU for every code point.
#include <unicode/uchar.h>
#include <unicode/uversion.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

#include "cli/separator_categories.h"

namespace tessellog::cli {
namespace {

std::optional<Category> IcuRefusedCategory(UChar32 c) {
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:
      return Category::kCc;
    case U_FORMAT_CHAR:
      return Category::kCf;
    case U_SURROGATE:
      return Category::kCs;
    case U_PRIVATE_USE_CHAR:
      return Category::kCo;
    case U_UNASSIGNED:
      return Category::kCn;
    case U_NON_SPACING_MARK:
      return Category::kMn;
    case U_COMBINING_SPACING_MARK:
      return Category::kMc;
    case U_ENCLOSING_MARK:
      return Category::kMe;
    case U_DECIMAL_DIGIT_NUMBER:
      return Category::kNd;
    case U_SPACE_SEPARATOR:
      return Category::kZs;
    case U_LINE_SEPARATOR:
      return Category::kZl;
    case U_PARAGRAPH_SEPARATOR:
      return Category::kZp;
    default:
      return std::nullopt;
  }
}

TEST(SeparatorCategories, AgreeWithIcuForEveryCodePoint) {
  UVersionInfo icu{};
  u_getUnicodeVersion(icu);
  unsigned major = 0, minor = 0, update = 0;
  ASSERT_EQ(std::sscanf(SeparatorTableUnicodeVersion(), "%u.%u.%u", &major, &minor, &update), 3);
  // Of two versions of Unicode, only the characters both assign can be
  // compared: a newer one assigns more.
  const bool same_version = icu[0] == major && icu[1] == minor && icu[2] == update;
  unsigned compared = 0, differing = 0;
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    const auto table = RefusedSeparatorCategory(static_cast<char32_t>(c));
    const auto expected = IcuRefusedCategory(c);
    if (!same_version && (table == Category::kCn || expected == Category::kCn)) continue;
    ++compared;
    if (table != expected && ++differing <= 20) {
      ADD_FAILURE() << "U+" << std::hex << std::uppercase << c << ": table "
                    << (table ? static_cast<int>(*table) : -1) << ", ICU "
                    << (expected ? static_cast<int>(*expected) : -1);
    }
  }
  EXPECT_EQ(differing, 0u);
  EXPECT_GT(compared, 1000000u);
  EXPECT_EQ(RefusedSeparatorCategory(0x110000), Category::kCn);
}

}  // namespace
}  // namespace tessellog::cli
