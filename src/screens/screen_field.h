// One displayed value of the status, pre-select or comm/util screen.
#pragma once

#include <cstdint>

#include "core/bounded_text.h"

namespace trv {

// Longest template is "XXXX.XXX" (8); room is kept for the terminator and a
// little more, while each value's own limit is its template's length.
using FieldValue = BoundedText<17>;

struct ScreenField {
  FieldValue value;          // limit = the template's length
  bool hasValue = true;      // false for the empty comm/util entries of the switch unit
  int16_t row = 0;
  int16_t column = 0;
  const char* label = "";
  int16_t width = 0;
  int16_t drawn = 0;
  int16_t faultLatched = 0;
};

constexpr int kStatusFieldsPerDevice = 26;
constexpr int kPreselectFieldsPerDevice = 18;
constexpr int kCommUtilFieldsPerDevice = 11;

// The comm/util fields of a device's column, by index.
enum CommField : int8_t {
  kNoCommField = -1,
  kCommAddress = 0,
  kCommBaudRate = 1,
  kCommParity = 2,
  kCommAcquire = 3,
  kCommLock = 4,
  kCommRfj = 5,
  kCommRsw = 6,
  kCommLfe = 7,
  kCommLpe = 8,
  kCommClna = 9,
  kCommXfe = 10,
};

}  // namespace trv
