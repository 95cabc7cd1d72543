// Placeholder bodies, replaced as the subsystem is built.
#include "core/console.h"

namespace trv {

void Replies::AcknowledgementBranch() { }
void Replies::ShowCommandRefused(const char* word) { }

}  // namespace trv
