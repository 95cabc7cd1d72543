// What the replies need of the rooms above them (the core's screen and
// entry, the poll scheduler, terminal mode, the station), wired by the
// console that builds them: the replies include none of them.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace trv {

struct ReplyHooks {
  // The screen shown, and the entry open on it (its number tells a later
  // entry from the one a command was sent from).
  std::function<int()> screenId;
  std::function<bool()> editActive;
  std::function<uint32_t()> entryNumber;
  // A poll's answer is in: the keyboard is no longer held for it.
  std::function<void()> releaseKeys;
  // The PC's line settings changed: they are written to the settings file.
  std::function<void()> storeLineSettings;
  // The poll scheduler: the device polled now, the device a poll's answer
  // came from, a unit's status to be read again, a device's turn to begin.
  std::function<int()> pollDevice;
  std::function<void(int device)> serveDevice;
  std::function<void(int unit)> refreshStatusOf;
  std::function<void(int device)> startTurn;
  // The station counts answers to commands and refused replies.
  std::function<void(bool accepted, std::string_view answer, int device)> commandAnswered;
  std::function<void(int device, std::string_view reply)> replyRefused;
  // Terminal mode: a reply received (logged and published), and its panel's
  // speed or parity mark drawn again after a reply that moved the line.
  std::function<void(std::string_view reply)> terminalReplyReceived;
  std::function<void(bool baud)> redrawLineMark;
};

}  // namespace trv
