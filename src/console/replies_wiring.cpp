/*
 * Connects the reply handling to the core, the poll cycle, the station and the terminal through
 * callbacks that hold only a pointer to the console. State is read when a hook is called, not when
 * it is wired, so the console must outlive the hooks and stay at its address.
 */
#include "console/replies_wiring.h"

#include "console/console.h"

namespace trv {

ReplyHooks ReplyHooksOf(Console& console) {
  Console* c = &console;
  ReplyHooks hooks;
  hooks.screenId = [c] { return static_cast<int>(c->core.ScreenId()); };
  hooks.editActive = [c] { return c->core.EditActive(); };
  hooks.entryNumber = [c] { return c->core.EntryNumber(); };
  hooks.releaseKeys = [c] { c->core.ReleaseKeys(); };
  hooks.storeLineSettings = [c] { c->core.StoreLineSettings(); };
  hooks.pollDevice = [c] { return static_cast<int>(c->poll.PollDevice()); };
  hooks.serveDevice = [c](int device) { c->poll.ServeDevice(device); };
  hooks.refreshStatusOf = [c](int unit) { c->poll.RefreshStatusOf(unit); };
  hooks.startTurn = [c](int device) { c->poll.StartTurn(device); };
  hooks.commandAnswered = [c](bool accepted, std::string_view answer, int device) {
    c->station.CommandAnswered(accepted, answer, device);
  };
  hooks.replyRefused = [c](int device, std::string_view reply) { c->station.ReplyRefused(device, reply); };
  hooks.terminalReplyReceived = [c](std::string_view reply) {
    c->terminal.LogReceivedReply(reply);
    c->station.TerminalReplyReceived(reply);
  };
  // The echo window is set again last, whichever mark was redrawn, so that what is written next
  // does not go to the panel window.
  hooks.redrawLineMark = [c](bool baud) {
    Terminal& terminal = c->terminal;
    terminal.SetPanelWindow();
    if (baud) {
      terminal.ClearBaudMarks();
      terminal.DrawBaudMark();
    } else {
      terminal.ClearParityMarks();
      terminal.DrawParityMark();
    }
    terminal.SetEchoWindow();
  };
  return hooks;
}

}  // namespace trv
