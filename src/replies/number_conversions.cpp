// Number conversions of the payloads, and the rule by which a field takes a
// new text.
#include <cstdio>

#include "replies/replies.h"

namespace trv {

namespace {

// Turns payload characters into numbers, and numbers or digit strings into the text that fields
// show. Digits are not validated: "A" gives 65 - 55 = 10, but "a" gives 42, so callers need to
// check the characters first.
int DigitValue(char ch) {
  const int code = static_cast<unsigned char>(ch);
  return ch >= '0' && ch <= '9' ? code - 48 : code - 55;
}

}  // namespace

unsigned HexByteValue(char first, char second) {
  return static_cast<unsigned>(DigitValue(first) * 16 + DigitValue(second));
}

unsigned HexWordValue(char d1, char d2, char d3, char d4) {
  const int value = ((DigitValue(d1) * 16 + DigitValue(d2)) * 16 + DigitValue(d3)) * 16 + DigitValue(d4);
  return static_cast<unsigned>(value) & 0xFFFFu;
}

BoundedText<4> ByteToDecimalText(unsigned value) {
  BoundedText<4> text;
  text.Format("%u", value & 0xFFu);
  return text;
}

// The length decides where the point goes: "1234" becomes "123.4", "1234567" becomes "1234.567",
// and an eighth digit is dropped. A single "5" becomes "0.5".
BoundedText<16> InsertDecimalPoint(std::string_view digits) {
  BoundedText<16> text;
  const std::size_t length = digits.size();
  if (length >= 2 && length <= 6) {
    text = digits.substr(0, length - 1);
    text.Append('.');
    text.Append(digits.substr(length - 1));
  } else if (length == 7 || length == 8) {
    text = digits.substr(0, 4);
    text.Append('.');
    text.Append(digits.substr(4, 3));
  } else {
    text = "0.";
    if (length > 0) text.Append(digits[0]);
  }
  return text;
}

// False means either unchanged or refused. DecodeAddress relies on true to copy a new address into
// the switch unit's status.
bool SetFieldText(ScreenField& field, std::string_view text) {
  if (!field.hasValue || text.size() > field.value.Limit()) return false;
  if (field.value == text) {
    field.drawn = 1;
    return false;
  }
  field.value = text;
  field.drawn = 0;
  return true;
}

// Stores even an equal text, so callers compare first where that matters, and set drawn
// themselves.
bool CopyFieldText(ScreenField& field, std::string_view text) {
  if (!field.hasValue || text.size() > field.value.Limit()) return false;
  field.value = text;
  return true;
}

}  // namespace trv
