// Placeholder bodies, replaced as the subsystem is built.
#include "core/console.h"

namespace trv {

void Commands::AcquireSingleTerminal() { }
void Commands::AcquireSwitchUnit() { }
void Commands::AcquireUnitThroughSwitch() { }

}  // namespace trv
