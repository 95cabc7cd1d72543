// A fresh console that receives one reply at a time, as the main loop hands
// it over: the request bookkeeping set, the reply handed to the dispatcher.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "console/console.h"
#include "link/request_catalogue.h"
#include "support/rig.h"
#include "support/stored_settings.h"

namespace trv::testing {

class ReplyTest : public ::testing::Test {
 protected:
  ReplyTest() {
    testing::EditSettings(c.settings, [](StoredSettings& s) { s.redundant = 1; });
  }

  Rig rig;
  Console& c = *rig.console;

  // A reply to a poll of requestType from device, shown on screen.
  void Receive(int requestType, int device, std::string_view reply, int screen = kStatusScreen) {
    c.core.ChangeScreen(static_cast<uint8_t>(screen));
    c.core.CloseEntry();
    c.link.NotePollAnswered(static_cast<uint8_t>(requestType));
    c.poll.ServeDevice(static_cast<uint8_t>(device));
    c.core.HoldKeys();
    c.replies.DispatchReply(reply);
  }
  // Runs one decoder on reply as the poll branch would, without the redraw
  // that follows (which marks every entry drawn).
  void Decode(ReplyDecoder decoder, int requestType, int device, std::string_view reply) {
    const std::optional<RequestInfo> request = FindRequest(requestType);
    c.replies.DecodeFor(decoder, DecodeTarget{DeviceAt(device), request ? request->commField : kNoCommField},
                        reply);
  }
  // A well-formed reply: start mark, address, "/", mnemonic, payload, line end, end mark.
  static std::string Reply(std::string_view mnemonic, std::string_view payload, int address = 1) {
    return ">" + std::to_string(address) + "/" + std::string(mnemonic) + std::string(payload) + "\r\n]";
  }

  std::string Status(int device, int field) { return c.screens.Status(device, field).value.str(); }
  std::string CommUtil(int device, int field) { return c.screens.CommUtil(device, field).value.str(); }
  std::string Preselect(int device, int field) { return c.screens.Preselect(device, field).value.str(); }
  int StatusDrawn(int device, int field) { return c.screens.Status(device, field).drawn; }
};

}  // namespace trv::testing
