// One reading of UTF-8 for everything that takes user texts apart.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/utf8.h"

namespace tessellog {
namespace {

// Runs each text through the decoder and the helpers built on it, which must agree even where the
// text is malformed.
TEST(Utf8Test, SequencesAreTakenOnlyWhenWellFormed) {
  struct Case {
    const char* label;
    std::string text;
    std::size_t taken;  // bytes of the first character; 0: none
    bool utf8;          // the whole text
    std::size_t characters;
  };
  // Some literals are split because a hex escape would otherwise swallow a following "a" or "b" as
  // another digit.
  const Case cases[] = {
      {"ASCII", "a;", 1, true, 2},
      {"two bytes",
       "\xC3\xBC"
       "b",
       2, true, 2},
      {"three bytes", "\xE2\x80\xA8", 3, true, 1},
      {"four bytes", "\xF0\x9F\x9A\x9A", 4, true, 1},
      {"largest", "\xF4\x8F\xBF\xBF", 4, true, 1},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 0, false, 1},
      {"overlong slash", "\xC0\xAF", 0, false, 1},
      {"overlong three", "\xE0\x80\xAF", 0, false, 1},
      {"surrogate", "\xED\xA0\x80", 0, false, 1},
      {"cut short", "\xC3", 0, false, 1},
      {"lone continuation",
       "\x80"
       "a",
       0, false, 1},
      {"Latin-1", "\xFC", 0, false, 1},
      {"empty", "", 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string_view rest = c.text;
    TakeUtf8Character(rest);
    // Measures what was taken by how far the view shrank, so a refused sequence must leave it
    // whole.
    EXPECT_EQ(c.text.size() - rest.size(), c.taken);
    if (c.taken == 0) {
      EXPECT_EQ(rest, c.text);
    }
    EXPECT_EQ(IsUtf8(c.text), c.utf8);
    // Malformed texts count too: ED A0 80 is refused, yet has one byte that is no continuation,
    // hence 1.
    EXPECT_EQ(CharacterCount(c.text), c.characters);
    // A separator is one character whatever the bytes are.
    EXPECT_EQ(FirstCharacter(c.text).size(), c.text.empty() ? 0 : (c.taken ? c.taken : 1));
  }
}

TEST(Utf8Test, EveryCodeComesBackFromItsSequence) {
  // Holds both sides of the steps from one to two bytes (7F, 80) and from two to three (07FF,
  // 0800), and the first and last codes of four.
  for (char32_t code : {U'\0', U'a', U'\x7F', U'\x80', U'\u00FC', U'\u07FF', U'\u0800', U'\u2028',
                        U'\uFFFD', U'\U00010000', U'\U0001F69A', U'\U0010FFFF'}) {
    SCOPED_TRACE(static_cast<unsigned>(code));
    std::string text;
    AppendUtf8(code, &text);
    std::string_view rest = text;
    EXPECT_EQ(TakeUtf8Character(rest).code_point, code);
    // Needed beside the code check: a refused sequence also gives code 0, so for U+0000 only the
    // emptied view proves success.
    EXPECT_TRUE(rest.empty());
    EXPECT_TRUE(IsUtf8(text));
  }
}

TEST(Utf8Test, ControlCharactersAreThoseThatSteerATerminal) {
  for (char32_t code :
       {U'\0', U'\t', U'\n', U'\x1B', U'\x7F', U'\x85', U'\x9F', U'\u2028', U'\u2029'}) {
    EXPECT_TRUE(IsControlCharacter(code)) << static_cast<unsigned>(code);
  }
  // Mostly close neighbours of the ranges: the space follows 1F, "~" precedes 7F, A0 follows 9F
  // and 2027 precedes 2028.
  for (char32_t code : {U' ', U';', U'~', U'\xA0', U'\u00FC', U'\u2027', U'\U0001F69A'}) {
    EXPECT_FALSE(IsControlCharacter(code)) << static_cast<unsigned>(code);
  }
}

}  // namespace
}  // namespace tessellog
