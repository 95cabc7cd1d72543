// Commands and utilities: turning an edited field into a device command, and
// the communication-acquisition searches.
#pragma once

#include "core/bounded_text.h"

namespace trv {

struct Console;

class Commands {
 public:
  explicit Commands(Console& console) : c_(console) {}

  BoundedText<4> ScanAddressText;

  void ApplyEditedField();
  void AcquireSingleTerminal();
  void AcquireSwitchUnit();
  void AcquireUnitThroughSwitch();

 private:
  Console& c_;
};

}  // namespace trv
