#include "console/link_wiring.h"

#include "console/console.h"

namespace trv {

namespace {

bool IsAddressEdit(const Console& c) {
  return c.core.EditActive() && c.core.ScreenId() == kCommUtilScreen &&
         c.screens.selection().SelectedField() == kCommAddress;
}

// The address a frame to device starts with. While an address is being
// edited the device still answers at its old one: the old text, or the
// switch unit's address for a unit behind it.
std::string_view FrameAddressOf(Console& c, int device) {
  Screens& screens = c.screens;
  const bool addressEdit = IsAddressEdit(c);
  const int selected = screens.selection().SelectedDevice();
  switch (device) {
    case kSwitchUnit:
      return addressEdit && selected == kSwitchUnit ? screens.selection().ValueBeforeEdit().view()
                                                    : screens.CommUtil(kSwitchUnit, kCommAddress).value.view();
    case kUnitA:
      if (c.settings.Redundant() == 1 && addressEdit && selected == kUnitA)
        return screens.CommUtil(kSwitchUnit, kCommAddress).value.view();  // the switch carries it
      if (c.settings.Redundant() != 1 && addressEdit)
        return screens.selection().ValueBeforeEdit().view();  // the terminal's old address
      return screens.CommUtil(kUnitA, kCommAddress).value.view();
    default:
      return addressEdit && selected == kUnitB ? screens.CommUtil(kSwitchUnit, kCommAddress).value.view()
                                               : screens.CommUtil(kUnitB, kCommAddress).value.view();
  }
}

}  // namespace

LinkHooks LinkHooksOf(Console& console) {
  Console* c = &console;
  LinkHooks hooks;
  hooks.frameAddress = [c](int device) { return FrameAddressOf(*c, device); };
  hooks.replyScreenId = [c] { return static_cast<int>(c->core.ReplyScreenId()); };
  hooks.terminalShown = [c] { return c->core.ScreenId() == kTerminalScreen; };
  hooks.endRequested = [c] { return c->core.EndRequested(); };
  hooks.frameSent = [c] { c->station.FrameSent(); };
  hooks.requestSent = [c](int device) { c->station.RequestSent(device); };
  hooks.receive = [c](int port, int ch) { return c->core.OnReceive(port, ch); };
  return hooks;
}

}  // namespace trv
