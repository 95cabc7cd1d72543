// One displayed value of the status, pre-select or comm/util screen.
#pragma once

#include <cstdint>

#include "devices/device_field.h"

namespace trv {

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

// The settable status fields of the switch unit's column, by index and
// named by their mnemonics; the readings and fault indicators follow.
enum SwitchStatusField : int8_t {
  kSwitchUls = 0,
  kSwitchUlm = 1,
  kSwitchDls = 2,
  kSwitchDlm = 3,
  kSwitchAsa = 4,  // unit A's address
  kSwitchAsb = 5,  // unit B's address
};

// The settable status fields of a unit's column, by index, and the HPV
// reading among the readings that follow; the fault indicators come last.
enum UnitStatusField : int8_t {
  kUnitUcf = 0,
  kUnitRf = 1,
  kUnitUca = 2,
  kUnitDcf = 3,
  kUnitDca = 4,
  kUnitSel = 5,  // the pre-select in use
  kUnitHpv = 12,
};

// Fields 0 to 5 of either column are the ones a command sets.
constexpr int kSettableStatusFields = 6;

// The pre-select fields of a unit, by index within one pre-select; the
// three pre-selects follow one another, kPreselectFieldsPerProgram apart.
enum PreselectField : int8_t {
  kPreselectProgram = 0,  // PROG/CLR
  kPreselectUcf = 1,
  kPreselectDcf = 2,
  kPreselectUca = 4,
  kPreselectDca = 5,
};
constexpr int kPreselectFieldsPerProgram = 6;
// The PROG/CLR field of pre-select 1, 2 or 3.
constexpr int PreselectProgramField(int program) {
  return (program - 1) * kPreselectFieldsPerProgram + kPreselectProgram;
}

}  // namespace trv
