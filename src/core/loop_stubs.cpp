// Placeholder bodies, replaced as the subsystem is built.
#include "core/console.h"

namespace trv {

int Core::Main() { return {}; }
void Core::PrepareMainLoop() { }
bool Core::MainLoopPass() { return false; }
void Core::RunMainLoop() { }
void Core::ExitSequence() { }
void Core::EndFieldEdit() { }
int Core::OnReceive(int port, int ch) { return {}; }
void Core::StepTimeBase() { }
void Core::CollectReceived() { }
void Core::WaitForNextEvent() { }
void Core::WaitForStartOfSecond() { }

}  // namespace trv
