// Placeholder bodies, replaced as the subsystem is built.
#include "core/console.h"

namespace trv {

bool Core::StartUp(int& exitStatus) { return false; }
void Core::ChooseColourRoles() { }
void Core::FillCommFieldsFromSettings() { }
void Core::ShowBanner() { }
void Core::ReadSettings() { }
void Core::RunSetupDialogue() { }
void Core::WriteSettingsFile() { }
void Core::ReadAnswerLine() { }

}  // namespace trv
