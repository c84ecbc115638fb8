// Which characters cannot separate the decimals of a temperature, by their
// Unicode general category. The table behind it is made at build time from
// the Unicode Character Database (make_separator_table.py), the same for
// every build.
#pragma once

#include <optional>

namespace tessellog::cli {

// The general categories that rule a character out as a separator:
// controls, format characters, surrogates, private use, unassigned code
// points, combining marks, decimal digits and separators (spaces, line and
// paragraph separators). Every other category is a visible character that
// is no digit.
enum class Category { kCc, kCf, kCs, kCo, kCn, kMn, kMc, kMe, kNd, kZs, kZl, kZp };

struct CategoryRange {
  char32_t first, last;
  Category category;
};

// The refused category of the code point `c`, or nothing when `c` may
// separate decimals. Code points above U+10FFFF are unassigned.
std::optional<Category> RefusedSeparatorCategory(char32_t c);

// The Unicode version of the table.
const char* SeparatorTableUnicodeVersion();

}  // namespace tessellog::cli
