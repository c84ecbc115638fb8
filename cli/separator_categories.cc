/*
 * Finds a code point's refused category by binary search in the generated ranges, which must be
 * sorted and must not overlap.
 */
#include "cli/separator_categories.h"

#include <algorithm>
#include <iterator>

#include "refused_separators.h"

namespace tessellog::cli {

std::optional<Category> RefusedSeparatorCategory(char32_t c) {
  if (c > 0x10FFFF) return Category::kCn;
  // The first range that does not end before c.
  const auto range =
      std::lower_bound(std::begin(kRefusedSeparatorRanges), std::end(kRefusedSeparatorRanges), c,
                       [](const CategoryRange& r, char32_t code) { return r.last < code; });
  // For a c between two ranges the search stops at the later one, whose first exceeds c.
  if (range == std::end(kRefusedSeparatorRanges) || range->first > c) return std::nullopt;
  return range->category;
}

const char* SeparatorTableUnicodeVersion() {
  return kSeparatorTableUnicodeVersion;
}

}  // namespace tessellog::cli
