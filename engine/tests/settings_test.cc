/*
 * Checks how the texts and boxes of the input form become a ConvertSettings. FieldNumber is tested
 * first, as the rule that turns one text into a 32-bit number. The ReadParameters tests then start
 * from InitialForm(), change a few entries of the FakeView and compare the settings that come out.
 * The fake also logs its reads, which lets one test fix the order of the numeric fields.
 */
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <vector>

#include "engine/convert_settings.h"

namespace tessellog {
namespace {

struct FieldCase {
  const char* text;
  std::int32_t number;
};

// Leading blanks are skipped, then digits are taken up to the first character that does not fit,
// and what was read so far counts. A minus sign holds only if the text was read to its end: "-1"
// gives -1 but "-5x" gives 5. After "$" the digits are hexadecimal and at most eight are taken, so
// "$FFFFFFFF" fills the 32 bits and reads as -1.
TEST(FieldNumber, FollowsTheFieldTextRule) {
  const FieldCase cases[] = {
      {"", 0},
      {"   ", 0},
      {"  42", 42},
      {"42 ", 42},
      {"42x", 42},
      {"x42", 0},
      {"007", 7},
      {"+7", 7},
      {"- 5", 0},  // no blank may follow the sign
      {"-5x", 5},  // incomplete: the sign is dropped
      {"-1", -1},
      {" -12", -12},
      {"-", 0},
      {"+-5", 0},
      {"-$10", 0},  // sign and "$" never combine
      {"$ff", 255},
      {"$FF", 255},
      {"$", 0},
      {"$1g", 1},
      {"$7fffffff", INT32_MAX},
      {"$FFFFFFFF", -1},
      {"$123456789", 0x12345678},  // stops before the ninth hex digit
      {"65536", 65536},
      {"9999999999", 999999999},  // stops before the tenth digit
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MIN},  // complete, wraps around
      {"2147483649", INT32_MIN + 1},
      {"-2147483648", INT32_MIN},
      {"12 34", 12},
  };
  for (const FieldCase& c : cases) {
    // The quotes make blanks and an empty text visible in a failure message.
    EXPECT_EQ(FieldNumber(c.text), c.number) << '"' << c.text << '"';
  }
}

// A window stand-in that remembers in which order the fields were read.
class FakeView : public ParameterView {
 public:
  std::string Text(TextField field) const override {
    // The base method is const, so the log has to be mutable. The read is noted before the lookup
    // and so also covers fields without a text.
    reads.push_back(field);
    // Uses find because operator[] would insert an entry and cannot be called in a const method. A
    // field without an entry reads as an empty text.
    const auto it = texts.find(field);
    return it == texts.end() ? std::string() : it->second;
  }
  // Only the presence of the key counts. A box is ticked unless it has an entry, whatever bool is
  // stored there.
  bool Checked(CheckBox box) const override { return !unchecked.count(box); }
  std::string DecimalSeparator() const override { return separator; }

  std::map<TextField, std::string> texts;
  std::map<CheckBox, bool> unchecked;
  std::string separator;
  mutable std::vector<TextField> reads;
};

// The form's initial state: the numeric fields' default texts, every box
// but Use16BitTemp ticked, no separator stored yet.
FakeView InitialForm() {
  FakeView view;
  // The two file name fields have no entry and therefore read as empty texts.
  view.texts = {{TextField::TransportDelayEdit, "60"},
                {TextField::ReduceDataEdit, "1"},
                {TextField::TransportThresholdEdit, "1"},
                {TextField::TransportMaxEdit, "255"},
                {TextField::StretchTempEdit, "1"},
                {TextField::StretchLumEdit, "1"},
                {TextField::MaxShocksEdit, "1023"},
                {TextField::MonthEdit, "3"},
                {TextField::DayEdit, "5"},
                {TextField::HourEdit, "10"},
                {TextField::MinuteEdit, "20"},
                {TextField::Secondedit, "30"}};
  view.unchecked[CheckBox::Use16BitTemp] = true;
  return view;
}

TEST(ReadParameters, InitialFormGivesTheDefaults) {
  // Month, day and time come from the form's texts, while the decimal comma appears although the
  // view's separator is empty.
  const ConvertSettings s = ReadParameters(InitialForm());
  const ConvertSettings defaults;
  EXPECT_EQ(s.TransportDelay, 60);
  EXPECT_EQ(s.ReduceData, 1);
  EXPECT_EQ(s.TransportThreshold, 1);
  EXPECT_EQ(s.TransportMax, 255);
  EXPECT_EQ(s.StretchTemp, 1);
  EXPECT_EQ(s.StretchLum, 1);
  EXPECT_EQ(s.MaxShocks, 1023);
  EXPECT_EQ(s.StartMonth, 3);
  EXPECT_EQ(s.StartDay, 5);
  EXPECT_EQ(s.StartHour, 10);
  EXPECT_EQ(s.StartMinute, 20);
  EXPECT_EQ(s.StartSecond, 30);
  EXPECT_TRUE(s.IncludeDate && s.IncludeTime && s.IncludeSeconds && s.IncludePos && s.IncludeTemp &&
              s.IncludeShocks && s.IncludeLum && s.IncludeTrans && s.CorrectLum);
  EXPECT_FALSE(s.Use16BitTemp);
  EXPECT_EQ(s.DecimalSeparator, ",");
  // The record's own defaults are the same initial state.
  EXPECT_EQ(defaults.TransportDelay, s.TransportDelay);
  EXPECT_EQ(defaults.MaxShocks, s.MaxShocks);
  EXPECT_EQ(defaults.DecimalSeparator, s.DecimalSeparator);
}

// The text first becomes a 32-bit number, of which the setting keeps the lower half: -1 gives
// 65535, 65537 gives 1 and -3 gives 65533. "2147483648" wraps to INT32_MIN, whose low 16 bits are
// 0. Nothing is clamped to a sensible range.
TEST(ReadParameters, KeepsTheLow16BitsOfEachFieldNumber) {
  FakeView view = InitialForm();
  view.texts[TextField::TransportDelayEdit] = "-1";
  view.texts[TextField::ReduceDataEdit] = "65536";
  view.texts[TextField::TransportThresholdEdit] = "$10";
  view.texts[TextField::TransportMaxEdit] = "65537";
  view.texts[TextField::StretchTempEdit] = "2147483648";
  view.texts[TextField::StretchLumEdit] = "";
  view.texts[TextField::MaxShocksEdit] = " 100x";
  view.texts[TextField::MonthEdit] = "-3";
  const ConvertSettings s = ReadParameters(view);
  EXPECT_EQ(s.TransportDelay, 65535);
  EXPECT_EQ(s.ReduceData, 0);
  EXPECT_EQ(s.TransportThreshold, 16);
  EXPECT_EQ(s.TransportMax, 1);
  EXPECT_EQ(s.StretchTemp, 0);
  EXPECT_EQ(s.StretchLum, 0);
  EXPECT_EQ(s.MaxShocks, 100);
  EXPECT_EQ(s.StartMonth, 65533);
}

TEST(ReadParameters, ReadsTheNumericFieldsInTheFixedOrder) {
  FakeView view = InitialForm();
  ReadParameters(view);
  std::vector<TextField> numeric;
  for (TextField f : view.reads) {
    // The file names are left out, so their place among the reads is free.
    if (f != TextField::InFile && f != TextField::Outfile) numeric.push_back(f);
  }
  const std::vector<TextField> expected = {
      TextField::TransportDelayEdit, TextField::ReduceDataEdit,  TextField::TransportThresholdEdit,
      TextField::TransportMaxEdit,   TextField::StretchTempEdit, TextField::StretchLumEdit,
      TextField::MaxShocksEdit,      TextField::MonthEdit,       TextField::DayEdit,
      TextField::HourEdit,           TextField::MinuteEdit,      TextField::Secondedit};
  // Comparing whole vectors also catches a numeric field that is read twice or not at all.
  EXPECT_EQ(numeric, expected);
}

// Blanks at the ends of a file name must survive, unlike the blanks in front of a number.
TEST(ReadParameters, TakesNamesAsTheyAreAndEachBoxByItself) {
  FakeView view = InitialForm();
  view.texts[TextField::InFile] = " c:\\logs\\Trip.bin ";
  view.texts[TextField::Outfile] = "out put.txt";
  // Replaces the whole map, including the entry for Use16BitTemp from InitialForm(). That box
  // therefore counts as ticked, which the last check expects.
  view.unchecked = {
      {CheckBox::useDate, true}, {CheckBox::useLum, true}, {CheckBox::CorrectLum, true}};
  const ConvertSettings s = ReadParameters(view);
  EXPECT_EQ(s.InFile, " c:\\logs\\Trip.bin ");
  EXPECT_EQ(s.Outfile, "out put.txt");
  EXPECT_FALSE(s.IncludeDate);
  EXPECT_TRUE(s.IncludeTime);
  EXPECT_FALSE(s.IncludeLum);
  EXPECT_FALSE(s.CorrectLum);
  EXPECT_TRUE(s.Use16BitTemp);
}

// An empty separator becomes a comma and a longer one is cut to its first character. A character
// is a whole UTF-8 sequence, not a byte: of "\xC2\xB7x" the first two bytes stay.
TEST(ReadParameters, KeepsOneSeparatorCharacter) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ","}, {".", "."}, {";", ";"}, {"ab", "a"}, {"\xC2\xB7x", "\xC2\xB7"}, {"ä", "ä"}};
  for (const auto& [given, kept] : cases) {
    FakeView view = InitialForm();
    view.separator = given;
    EXPECT_EQ(ReadParameters(view).DecimalSeparator, kept) << given;
  }
}

}  // namespace
}  // namespace tessellog
