// Comparing tables of any size: a failure names the first line in which
// they differ, instead of printing both tables whole.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace tessellog::testing {

// A predicate formatter for EXPECT_PRED_FORMAT2; use EXPECT_SAME_TABLE.
inline ::testing::AssertionResult SameTable(const char* expected_expression,
                                            const char* actual_expression,
                                            std::string_view expected, std::string_view actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  const auto first = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
  const auto at = static_cast<std::size_t>(first.first - expected.begin());
  // The line that holds the first difference, in each table, up to its LF.
  const std::size_t start = at == 0 ? 0 : expected.rfind('\n', at - 1) + 1;
  const auto line = [start](std::string_view table) {
    if (start >= table.size()) return std::string("<end of table>");
    const std::size_t end = table.find('\n', start);
    return ::testing::PrintToString(
        std::string(table.substr(start, end == table.npos ? table.npos : end + 1 - start)));
  };
  const std::size_t line_number =
      static_cast<std::size_t>(std::count(
          expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(start), '\n')) +
      1;
  return ::testing::AssertionFailure()
         << actual_expression << " differs from " << expected_expression << " first in line "
         << line_number << " (byte " << at << "; " << expected.size() << " against "
         << actual.size() << " bytes):\n  expected " << line(expected) << "\n  actual   "
         << line(actual);
}

}  // namespace tessellog::testing

#define EXPECT_SAME_TABLE(expected, actual) \
  EXPECT_PRED_FORMAT2(::tessellog::testing::SameTable, expected, actual)
#define ASSERT_SAME_TABLE(expected, actual) \
  ASSERT_PRED_FORMAT2(::tessellog::testing::SameTable, expected, actual)
