/*
 * Checks the functions that turn single record values into table items: position bits, temperature
 * and luminance. Each test runs a table of inputs through one function and compares the exact
 * result. The cases sit at the edges of rounding, cutting and large products, where a change of
 * number type or of the order of steps would show.
 */
#include "engine/table_text.h"

#include <gtest/gtest.h>

#include <utility>

namespace tessellog {
namespace {

// Six digits are the least, not the most: 64 needs seven and gets them.
TEST(TextHelpers, BinaryDigits) {
  const std::pair<unsigned, const char*> binary[] = {
      {0, "000000"}, {5, "000101"}, {63, "111111"}, {64, "1000000"}, {255, "11111111"}};
  for (const auto& [value, text] : binary) EXPECT_EQ(BinaryDigits(value), text) << value;
}

// The flag wide selects the 16-bit mode, in which the value is divided by 128 and gets decimals.
struct TempCase {
  bool wide;
  std::uint16_t temp;
  std::uint16_t stretch;
  const char* separator;
  const char* text;
};

// In 8-bit mode the text is the plain product. In 16-bit mode 160 / 128 gives 1,25, and the text
// is cut to six characters with the separator counted as one. An empty separator falls back to the
// comma, and of a longer one only the first character is used.
TEST(TemperatureText, ScalesRoundsCutsAndSeparates) {
  const TempCase cases[] = {
      {false, 40, 1, ",", "40"},
      {false, 0, 1, ",", "0"},
      {false, 200, 3, ",", "600"},
      {false, 255, 65535, ",", "16711425"},  // never cut into its digits
      {false, 255, 0, ",", "0"},
      {true, 160, 1, ",", "1,25"},
      {true, 16, 1, ",", "0,13"},  // 0.125 rounds half up
      {true, 48, 1, ",", "0,38"},  // 0.375 rounds half up
      {true, 64, 1, ",", "0,50"},
      {true, 1, 1, ",", "0,01"},
      {true, 0, 1, ",", "0,00"},
      {true, 2880, 1, ",", "22,50"},
      {true, 65535, 1, ",", "511,99"},
      {true, 65535, 2, ",", "1023,9"},    // 1023.98 cut to six characters
      {true, 10000, 128, ",", "10000,"},  // 10000.00 cut, ends with the separator
      {true, 50000, 256, ",", "100000"},  // six integer digits: no decimals
      {true, 65535, 65535, ",", "33553408"},
      {true, 160, 1, ".", "1.25"},
      {true, 65535, 2, "ä", "1023ä9"},  // the cut counts the point, not the bytes
      {true, 160, 1, "", "1,25"},
      {true, 160, 1, ";x", "1;25"},
  };
  for (const TempCase& c : cases) {
    ConvertSettings s;
    s.Use16BitTemp = c.wide;
    s.StretchTemp = c.stretch;
    s.DecimalSeparator = c.separator;
    EXPECT_EQ(TemperatureText(c.temp, s), c.text)
        << (c.wide ? "16-bit " : "8-bit ") << c.temp << " x " << c.stretch;
  }
}

struct LumCase {
  bool correct;
  std::uint8_t lum;
  std::uint16_t stretch;
  std::uint32_t value;
};

// The corrected values follow lum^1.5 / 16 x stretch: 36 gives 216 / 16 = 13.5, rounded to 14.
// Rounding comes after the stretch, since 4 with stretch 3 is 0.5 x 3 = 1.5 and gives 2, where
// rounding first would give 0.
TEST(LuminanceValue, CorrectedValuesRoundHalvesToEven) {
  const LumCase cases[] = {
      {true, 4, 1, 0},     // 0.5
      {true, 36, 1, 14},   // 13.5
      {true, 100, 1, 62},  // 62.5
      {true, 90, 1, 53},
      {true, 255, 1, 255},
      {true, 1, 1, 0},
      {true, 0, 1, 0},
      {true, 9, 1, 2},    // 1.6875
      {true, 4, 3, 2},    // 1.5
      {true, 4, 5, 2},    // 2.5
      {true, 4, 7, 4},    // 3.5
      {true, 36, 3, 40},  // 40.5
      {true, 16, 9, 36},
      {true, 3, 7, 2},
      {true, 50, 300, 6629},
      {true, 200, 1000, 176777},
      {true, 255, 65535, 16678754},
      {true, 255, 0, 0},
      {false, 90, 1, 90},
      {false, 255, 65535, 16711425},
      {false, 7, 0, 0},
  };
  for (const LumCase& c : cases) {
    ConvertSettings s;
    s.CorrectLum = c.correct;
    s.StretchLum = c.stretch;
    EXPECT_EQ(LuminanceValue(c.lum, s), c.value)
        << (c.correct ? "corrected " : "raw ") << int(c.lum) << " x " << c.stretch;
  }
}

}  // namespace
}  // namespace tessellog
