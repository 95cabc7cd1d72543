// What "set" and "option" can change on a device, as tables: a key, the
// kinds of device it applies to, and how its value is read.
#pragma once

#include <span>
#include <string>

#include "model.h"

namespace lk70sim {

struct Setting {
  const char* key;
  bool forSwitch;
  bool forUnit;
  bool (*set)(Device&, const std::string&);  // false: the value is refused
};
std::span<const Setting> Settings();

struct OptionFlag { const char* name; bool UnitOptions::*flag; };
std::span<const OptionFlag> OptionFlags();

// "NA" or "N/A", in any case: a reading or position not applicable.
bool IsNotApplicable(const std::string& value);

}  // namespace lk70sim
