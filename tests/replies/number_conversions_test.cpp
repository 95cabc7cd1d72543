/*
 * Covers the helpers that turn reply characters into numbers and display texts, and the functions
 * that store a text in a screen field. The conversions do plain arithmetic on the characters given
 * and do not reject bad ones. The field functions refuse a text that does not fit and use the
 * drawn mark to tell whether the screen still needs it.
 */
#include <gtest/gtest.h>

#include <string>

#include "replies/replies.h"
#include "screens/screen_field.h"

namespace trv {
namespace {

// Letters count as their code minus 55, so "C8" is 12 * 16 + 8 = 200. A lower-case letter is not
// refused, and "a0" gives 672, more than a byte holds.
TEST(NumberConversions, HexByteValueReadsUpperCaseDigitsOnly) {
  struct Case { char a, b; unsigned value; };
  const Case cases[] = {
      {'0', '0', 0}, {'0', 'C', 12}, {'C', '8', 200}, {'F', 'F', 255}, {'3', '2', 50},
      // Lower case is not a digit: "a" counts 97 - 55 = 42.
      {'a', '0', 42 * 16},
  };
  for (const Case& k : cases) EXPECT_EQ(HexByteValue(k.a, k.b), k.value) << k.a << k.b;
}

TEST(NumberConversions, HexWordValue) {
  EXPECT_EQ(HexWordValue('0', '0', '0', '0'), 0u);
  // The first character is the highest digit: 4096 + 2 * 256 + 2 * 16 = 4640.
  EXPECT_EQ(HexWordValue('1', '2', '2', '0'), 4640u);
  EXPECT_EQ(HexWordValue('F', 'F', 'F', 'F'), 0xFFFFu);
}

TEST(NumberConversions, ByteToDecimalTextKeepsTheLowByte) {
  EXPECT_EQ(ByteToDecimalText(0).str(), "0");
  EXPECT_EQ(ByteToDecimalText(12).str(), "12");
  EXPECT_EQ(ByteToDecimalText(255).str(), "255");
  // 300 is reduced to its low byte, 44, rather than refused.
  EXPECT_EQ(ByteToDecimalText(256 + 44).str(), "44");
}

TEST(NumberConversions, InsertDecimalPointByLength) {
  struct Case { const char* digits; const char* text; };
  // Two, three and six digits get the point before the last one. Seven and eight digits get it
  // after the fourth, with three decimals kept, so the eighth digit is dropped.
  const Case cases[] = {
      {"138", "13.8"},         {"78", "7.8"},         {"00", "0.0"},          {"123456", "12345.6"},
      {"5845000", "5845.000"}, {"58450000", "5845.000"}, {"64250000", "6425.000"},
      {"5", "0.5"},            {"", "0."},            {"140367500", "0.1"},
  };
  for (const Case& k : cases) EXPECT_EQ(InsertDecimalPoint(k.digits).str(), k.text) << k.digits;
}

class SetFieldTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    field.value = "XXX";
    field.value.SetLimit(3);
    // Starts as drawn, so that a stored change is visible as the mark going to 0.
    field.drawn = 1;
  }
  ScreenField field;
};

TEST_F(SetFieldTextTest, ChangedTextIsStoredAndMustBeDrawn) {
  EXPECT_TRUE(SetFieldText(field, "OK "));
  EXPECT_EQ(field.value.str(), "OK ");
  EXPECT_EQ(field.drawn, 0);
}

TEST_F(SetFieldTextTest, EqualTextCountsAsDrawn) {
  field.drawn = 0;
  // False means that nothing changed; the mark is set even though it was 0 before.
  EXPECT_FALSE(SetFieldText(field, "XXX"));
  EXPECT_EQ(field.drawn, 1);
}

TEST_F(SetFieldTextTest, TextLongerThanTheFieldLeavesItAsItWas) {
  // A text that is too long is refused whole, not cut to "123", and the mark stays as it was.
  EXPECT_FALSE(SetFieldText(field, "1234"));
  EXPECT_EQ(field.value.str(), "XXX");
  EXPECT_EQ(field.drawn, 1);
}

TEST(SetFieldText, EntryWithoutValueBufferIsNeverWritten) {
  ScreenField empty;
  empty.hasValue = false;
  empty.value.SetLimit(0);
  EXPECT_FALSE(SetFieldText(empty, ""));
  EXPECT_FALSE(CopyFieldText(empty, "9"));
  EXPECT_TRUE(empty.value.empty());
}

}  // namespace
}  // namespace trv
