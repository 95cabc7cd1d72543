// What the link needs of the rooms above it (the screens and the entry that
// decide a frame's address, the main loop, the station), wired by the
// console that builds it: the link includes none of them.
#pragma once

#include <functional>
#include <string_view>

#include "platform/serial/serial_service.h"

namespace trv {

struct LinkHooks {
  // The address text at the head of a frame to device (an address entry
  // in progress decides which device's text that is).
  std::function<std::string_view(int device)> frameAddress;
  // The screen the reply of a poll sent now serves.
  std::function<int()> replyScreenId;
  // Terminal mode is shown: the port follows the program's settings.
  std::function<bool()> terminalShown;
  // Ctrl+C or a closed terminal: the wait for a frame to leave ends.
  std::function<bool()> endRequested;
  // The station counts every frame, and every poll to a device.
  std::function<void()> frameSent;
  std::function<void(int device)> requestSent;
  // The reception's callback, registered again after every line change
  // (the serial service drops it then).
  ReceiveCallback receive;
};

}  // namespace trv
