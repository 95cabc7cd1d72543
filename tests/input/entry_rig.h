// A console right after start-up, with a scripted far end, for driving the
// field keys, the commands they send and the acknowledgements.
#pragma once

#include <string>
#include <vector>

#include "platform/keyboard/keyboard.h"
#include "support/ack_peer.h"
#include "support/rig.h"

namespace trv::testing {

struct EntryRig : Rig {
  AckPeer peer;

  // Redundant: switch unit at userAddress, units A and B at the next two
  // addresses; single: the terminal at userAddress.
  void Start(bool redundant, int userAddress = 1, int baudIndex = 0, int parityIndex = 0) {
    serial.SetPeer(&peer);
    StartAsIfConfigured(redundant, userAddress, baudIndex, parityIndex);
    Screens& s = console->screens;
    if (redundant) {
      s.CommUtil(0, 0).value = std::to_string(userAddress);
      s.CommUtil(1, 0).value = std::to_string(userAddress + 1);
      s.CommUtil(2, 0).value = std::to_string(userAddress + 2);
    } else {
      s.CommUtil(1, 0).value = std::to_string(userAddress);
    }
  }

  // Shows screen 1, 2 or 3 as the function keys do.
  void Show(int screenId) {
    keyboard.PressExtended(scan::F1 + screenId - 1, clock.MonotonicNs());
    DispatchKeys();
  }

  // Selects (device, field) of the screen shown, as the field keys would
  // leave the selection. A value given is stored first and the screen drawn
  // again, as if a reply had brought it.
  void Select(int device, int field, const char* value = nullptr) {
    Screens& s = console->screens;
    if (value != nullptr) {
      ScreenField* f = s.EntryOf(console->core.ScreenId(), device, field);
      f->value = value;
      f->drawn = 0;
      Show(console->core.ScreenId());
    }
    s.selection().MoveToField(device, field);
    s.PlaceCursorOnSelectedField();
    s.LoadSelection();
  }

  // Ordinary key bytes, handled at once.
  void Keys(const std::string& bytes) {
    keyboard.Type(bytes, clock.MonotonicNs());
    DispatchKeys();
  }
  void Press(int scanCode) {
    keyboard.PressExtended(scanCode, clock.MonotonicNs());
    DispatchKeys();
  }
  void DispatchKeys() {
    while (keyboard.KeyWaiting()) console->input.KeyDispatcher();
  }

  // The lines the console has sent, each as it went out.
  std::vector<std::string> SentLines() const {
    std::vector<std::string> out;
    for (const auto& s : serial.sent) out.push_back(s.bytes);
    return out;
  }
  std::string LastSent() const { return serial.sent.empty() ? std::string() : serial.sent.back().bytes; }

  // Hands reply text to the acknowledgement branch as the reply dispatcher
  // does for an open entry.
  void Acknowledge(const std::string& reply) {
    console->replies.AcknowledgementBranch(reply);
  }

  // Records the text at (row, column) every time the console blocks, so a
  // test can see what a pause showed.
  std::vector<std::string>* WatchWhileBlocked(int row, int column, int length) {
    watched_.clear();
    clock.wakeSources.push_back([this, row, column, length]() {
      watched_.push_back(screen.TextAt(row, column, length));
      return INT64_MAX;
    });
    return &watched_;
  }

 private:
  std::vector<std::string> watched_;
};

}  // namespace trv::testing
