/*
 * Checks that names are shown with control characters, line separators and invalid UTF-8 as "\x"
 * escapes, byte by byte, while other text, umlauts and emoji included, stays as it is.
 */
#include "cli/shown_name.h"

#include <gtest/gtest.h>

namespace tessellog::cli {
namespace {

TEST(ShownName, ControlCharactersAndBrokenUtf8AreEscaped) {
  // The length 4 keeps the zero byte, at which a plain literal would end. "2J" stands apart
  // because "\x9B2" would be read as one escape.
  const struct {
    std::string name, shown;
  } cases[] = {
      {"c:\\logs\\trip 1.bin", "c:\\logs\\trip 1.bin"},
      {"Fahrt-Köln-€-😀.bin", "Fahrt-Köln-€-😀.bin"},
      {"a\x1b]0;owned\x07.bin", "a\\x1b]0;owned\\x07.bin"},
      {"two\nlines\r\t", "two\\x0alines\\x0d\\x09"},
      {"del\x7f", "del\\x7f"},
      {"csi\xC2\x9B"
       "2J",
       "csi\\xc2\\x9b2J"},  // U+009B, a terminal's CSI
      {"sep\xE2\x80\xA8", "sep\\xe2\\x80\\xa8"},
      {"latin1-\xF6.bin", "latin1-\\xf6.bin"},
      {"cut\xE2\x82", "cut\\xe2\\x82"},
      {"overlong\xC0\xAF", "overlong\\xc0\\xaf"},
      {std::string("nul\0", 4), "nul\\x00"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownName(c.name), c.shown) << c.shown;
  EXPECT_EQ(Quoted("a\tb"), "„a\\x09b“");
}

}  // namespace
}  // namespace tessellog::cli
