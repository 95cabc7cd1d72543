// Sending the terminal line, and the baud-rate and parity choices of the
// terminal screen's panel, which end by sending the matching command.
#include <string>

#include "console/console.h"
#include "terminal/panel_layout.h"

namespace trv {

namespace {

// Reply time-outs of a terminal line, in PC ticks: the slow rates get longer.
constexpr uint32_t kTerminalReplyTicks = 73;
constexpr uint32_t kSlowTerminalReplyTicks = 91;

}  // namespace

void Input::TransmitTerminalLine() {
  Link& link = c_.link;
  Settings& settings = c_.settings;
  Terminal& terminal = c_.terminal;
  c_.core.SendForScreenShown();
  const Terminal::Line& line = terminal.TakeLineForSending();

  const std::size_t slash = line.Find("/");
  link.NewFrame(slash == std::string_view::npos ? std::string_view() : line.view().substr(slash));
  if (link.CommandFrame().StartsWith("/PS")) {
    switch (link.CommandFrame()[4]) {
      case 'N': link.AskForParity(2); break;
      case 'O': link.AskForParity(1); break;
      case 'E': link.AskForParity(0); break;
      default: break;
    }
  }
  terminal.EchoNewLine();

  // A line sent before the last one was answered replaces it: its timer
  // must not run on and report a time-out for the new one.
  link.StopReplyTimer();
  link.ExpectReplyWithin(settings.BaudIndex() == 4 || settings.BaudIndex() == 5 ? kSlowTerminalReplyTicks
                                                                                : kTerminalReplyTicks);
  link.ExpectTerminalLine(c_.core.ScreenId());
  link.SendWithTurnAround(line.c_str(), line.size(), true);
  terminal.LogSentLine(line.view());
  c_.station.TerminalLineSent(line.view());
}

// The panel's choices: the entry blocks screen changes while one is open.
void Input::OpenBaudChoice() {
  if (RefuseLineChangeOnFixedPort() || !c_.terminal.OpenBaudChoice()) return;
  c_.core.OpenEntry();
}

void Input::OpenParityChoice() {
  if (RefuseLineChangeOnFixedPort() || !c_.terminal.OpenParityChoice()) return;
  c_.core.OpenEntry();
}

void Input::ConfirmBaudChoice() {
  Terminal& terminal = c_.terminal;
  const int marked = terminal.MarkedBaudIndex();
  if (marked >= 0) c_.link.AskForBaudIndex(marked);
  const char* rate = BaudTextOf(marked >= 0 ? marked : c_.settings.BaudIndex());
  terminal.WriteChoiceCommand(c_.settings.UserAddress(), std::string("BR_") + (rate != nullptr ? rate : ""));
  TransmitTerminalLine();
  terminal.CloseChoice();
  c_.core.CloseEntry();
}

void Input::ConfirmParityChoice() {
  Terminal& terminal = c_.terminal;
  const int marked = terminal.MarkedParityIndex();
  if (marked >= 0) c_.link.AskForParity(marked);
  const panel::ParityChoiceRow* now = panel::ParityRowOfIndex(marked >= 0 ? marked : c_.settings.ParityIndex());
  terminal.WriteChoiceCommand(c_.settings.UserAddress(), std::string("PS_") + (now != nullptr ? now->code : ""));
  TransmitTerminalLine();
  terminal.CloseChoice();
  c_.core.CloseEntry();
}

}  // namespace trv
