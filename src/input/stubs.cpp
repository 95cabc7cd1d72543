// Placeholder bodies, replaced as the subsystem is built.
#include "core/console.h"

namespace trv {

void Input::KeyDispatcher() { }
void Input::SelectFirstField() { }
void Input::SelectNextDevice() { }
void Input::MoveSelectionUp() { }
void Input::MoveSelectionDown() { }
void Input::MoveEntryRight() { }
void Input::MoveEntryLeft() { }
void Input::StepFieldValue() { }
void Input::TypeCharacter() { }
void Input::BackspaceInField() { }
void Input::ConfirmField() { }
void Input::CancelField() { }
void Input::BeginFieldEdit() { }

}  // namespace trv
