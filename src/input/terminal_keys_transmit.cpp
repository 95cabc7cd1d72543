// Sending the terminal line, and the baud-rate and parity choices of the
// terminal screen's panel, which end by sending the matching command.
#include <iterator>

#include "core/console.h"
#include "terminal/panel_layout.h"

namespace trv {

namespace {

// Reply time-outs of a terminal line, in PC ticks: the slow rates get longer.
constexpr uint32_t kTerminalReplyTicks = 73;
constexpr uint32_t kSlowTerminalReplyTicks = 91;

// "<" and the configured address, as a command frame carries it.
void StartCommandLine(Console& c) {
  BoundedText<62>& line = c.input.TerminalLine;
  line.Format("<%u/", static_cast<unsigned>(static_cast<uint16_t>(c.settings.UserAddress)) % 256u);
}

}  // namespace

void Input::TransmitTerminalLine() {
  Link& link = c_.link;
  Settings& settings = c_.settings;
  c_.core.SendForScreenShown();
  // A line sent again and again gains a carriage return each time, until the
  // line is full; then it goes out as it is.
  TerminalLine.Append('\r');

  const std::size_t slash = TerminalLine.Find("/");
  link.CommandFrame = slash == std::string_view::npos ? std::string_view() : TerminalLine.view().substr(slash);
  if (link.CommandFrame.StartsWith("/PS")) {
    switch (link.CommandFrame[4]) {
      case 'N': settings.ParityIndex = 2; break;
      case 'O': settings.ParityIndex = 1; break;
      case 'E': settings.ParityIndex = 0; break;
      default: break;
    }
  }
  TerminalLinePointer = 0;
  c_.terminal.EchoNewLine();

  link.ReplyTimeoutTicks =
      settings.BaudIndex == 4 || settings.BaudIndex == 5 ? kSlowTerminalReplyTicks : kTerminalReplyTicks;
  // A line sent before the last one was answered replaces it: its timer
  // must not run on and report a time-out for the new one.
  link.StopReplyTimer();
  link.ReplyTimedOut = false;
  link.Requests.ExpectTerminalLine(c_.core.ScreenId());
  link.SendWithTurnAround(TerminalLine.c_str(), TerminalLine.size(), true);
  c_.terminal.LogSentLine(TerminalLine.view());
  c_.station.TerminalLineSent(TerminalLine.view());
}

namespace {

// Opens the panel for a choice: the terminal cursor is remembered and the
// entry blocks screen changes. One choice at a time: a second Alt+B or
// Alt+P would take the remembered terminal cursor from inside the panel.
bool BeginChoice(Console& c, Input& input) {
  if (input.BaudChoiceOpen || input.ParityChoiceOpen) return false;
  const TextPosition pos = c.screen().GetTextPosition();
  input.RememberedRow = pos.row;
  input.RememberedColumn = pos.column;
  c.terminal.SetPanelWindow();
  c.core.OpenEntry();
  return true;
}

}  // namespace

void Input::OpenBaudChoice() {
  if (RefuseLineChangeOnFixedPort() || !BeginChoice(c_, *this)) return;
  BaudChoiceOpen = true;
  const panel::BaudChoiceRow* r = panel::BaudRowOfIndex(c_.settings.BaudIndex);
  c_.screen().SetTextPosition(r != nullptr ? r->row : panel::kBaudRows[0].row, panel::kBaudMarkColumn);
}

void Input::OpenParityChoice() {
  if (RefuseLineChangeOnFixedPort() || !BeginChoice(c_, *this)) return;
  ParityChoiceOpen = true;
  const panel::ParityChoiceRow* r = panel::ParityRowOfIndex(c_.settings.ParityIndex);
  c_.screen().SetTextPosition(r != nullptr ? r->row : panel::kParityRows[0].row, panel::kParityMarkColumn);
}

void Input::MoveChoiceMark(bool up) {
  int first, last, column;
  if (BaudChoiceOpen) {
    first = std::begin(panel::kBaudRows)->row;
    last = std::rbegin(panel::kBaudRows)->row;
    column = panel::kBaudMarkColumn;
  } else if (ParityChoiceOpen) {
    first = std::begin(panel::kParityRows)->row;
    last = std::rbegin(panel::kParityRows)->row;
    column = panel::kParityMarkColumn;
  } else {
    return;
  }
  Screen& s = c_.screen();
  const int row = s.GetTextPosition().row;
  s.SetTextPosition(row, column);
  s.OutText(" ");
  const int next = panel::NextChoiceRow(row, first, last, up);
  s.SetTextPosition(next, column);
  s.OutText("X");
  s.SetTextPosition(next, column);
}

void Input::ConfirmBaudChoice() {
  Screen& s = c_.screen();
  const panel::BaudChoiceRow* r = panel::RowAt(panel::kBaudRows, s.GetTextPosition().row);
  c_.terminal.SetEchoWindow();
  s.SetTextPosition(RememberedRow, RememberedColumn);
  StartCommandLine(c_);
  TerminalLine.Append("BR_");
  if (r != nullptr) {
    TerminalLine.Append(BaudTextOf(r->baudIndex));
    c_.settings.BaudIndex = static_cast<uint8_t>(r->baudIndex);
  } else if (const char* rate = BaudTextOf(c_.settings.BaudIndex)) {
    TerminalLine.Append(rate);
  }
  // The carriage return goes out with the line; on the screen the line
  // simply ends.
  c_.terminal.WriteEchoText(TerminalLine.view());
  TransmitTerminalLine();
  BaudChoiceOpen = false;
  c_.core.CloseEntry();
}

void Input::ConfirmParityChoice() {
  Screen& s = c_.screen();
  const panel::ParityChoiceRow* r = panel::RowAt(panel::kParityRows, s.GetTextPosition().row);
  c_.terminal.SetEchoWindow();
  s.SetTextPosition(RememberedRow, RememberedColumn);
  StartCommandLine(c_);
  TerminalLine.Append("PS_");
  if (r != nullptr) {
    TerminalLine.Append(r->code);
    c_.settings.ParityIndex = static_cast<uint8_t>(r->parityIndex);
  } else if (const panel::ParityChoiceRow* now = panel::ParityRowOfIndex(c_.settings.ParityIndex)) {
    TerminalLine.Append(now->code);
  }
  c_.terminal.WriteEchoText(TerminalLine.view());
  TransmitTerminalLine();
  ParityChoiceOpen = false;
  c_.core.CloseEntry();
}

}  // namespace trv
