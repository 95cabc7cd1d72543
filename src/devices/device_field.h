// What a device's tables and a request to it name of a displayed field: the
// type of its text and the comm/util fields by number. Kept apart from the
// screens so that the devices and the line can name a field without
// depending on how the screens hold and draw it.
#pragma once

#include <cstdint>

#include "core/bounded_text.h"

namespace trv {

// Longest template is "XXXX.XXX" (8); room is kept for the terminator and a
// little more, while each value's own limit is its template's length.
using FieldValue = BoundedText<17>;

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
