// The terminal-mode branch of the reply dispatcher: every reply is echoed
// into the echo window, and baud-rate and parity replies retune the port.

#include "core/settings.h"
#include "core/baud_rates.h"
#include "link/line_settings.h"
#include "link/link.h"
#include "platform/platform.h"
#include "replies/replies.h"
#include "replies/reply_text.h"

namespace trv {

namespace {

// First payload characters of a "BR_" reply. A second character of 0 matches
// anything.
struct BaudChoice {
  char first;
  char second;
  uint8_t baudIndex;
};
constexpr BaudChoice kBaudChoices[] = {
    {'1', '9', 6}, {'1', 0, 3}, {'2', 0, 2}, {'3', 0, 5}, {'4', 0, 1}, {'6', 0, 4}, {'9', 0, 0},
};

struct ParityChoice {
  char first;
  uint8_t parityIndex;
};
constexpr ParityChoice kParityChoices[] = {{'E', 0}, {'O', 1}, {'N', 2}};

// Last row of the echo window before it scrolls.
constexpr int kLastEchoRow = 21;
constexpr int kEchoColumn = 4;

}  // namespace

TerminalReplyKind Replies::RetuneFromTerminalReply(std::string_view reply) {
  const bool baudReply = reply.find("BR_") != std::string_view::npos;
  const bool parityReply = !baudReply && reply.find("PS_") != std::string_view::npos;
  if (baudReply || parityReply) {
    const std::size_t underscore = reply.find('_');  // there is one: in "BR_" or "PS_" at the latest
    const std::string_view payload = LineFrom(reply, underscore + 1);
    const char first = payload.empty() ? '\0' : payload[0];
    const char second = payload.size() < 2 ? '\0' : payload[1];
    if (baudReply) {
      for (const BaudChoice& choice : kBaudChoices) {
        if (choice.first != first || (choice.second != 0 && choice.second != second)) continue;
        // The speed text always names the speed in force, so that a later
        // parity reply (which sets the whole line) keeps the same speed.
        PcLineSettings line = link_.AgreedLine();
        line.baudIndex = choice.baudIndex;
        line.baudText = BaudTextOf(choice.baudIndex);
        // The parity is the one terminal mode last set (its lines set it as they go out).
        line.parityIndex = settings_.ParityIndex();
        link_.AgreeOnLine(line);
        up_.storeLineSettings();
        break;
      }
    } else {
      for (const ParityChoice& choice : kParityChoices) {
        if (choice.first != first) continue;
        PcLineSettings line = link_.SettingsLine();
        line.parityIndex = choice.parityIndex;
        link_.AgreeOnLine(line);
        up_.storeLineSettings();
        break;
      }
    }
  }
  return baudReply ? TerminalReplyKind::kBaudRate
                   : parityReply ? TerminalReplyKind::kParity : TerminalReplyKind::kOther;
}

void Replies::TerminalBranch(std::string_view received) {
  Screen& screen = platform_.screen;
  BoundedText<176> reply;
  reply.AssignBytes(received);

  if (!reply.Contains('>')) reply.SetAt(0, '>');
  up_.terminalReplyReceived(reply.view());

  const TerminalReplyKind kind = RetuneFromTerminalReply(reply.view());
  const bool baudReply = kind == TerminalReplyKind::kBaudRate;
  if (kind != TerminalReplyKind::kOther) {
    const TextPosition saved = screen.GetTextPosition();
    up_.redrawLineMark(baudReply);
    screen.SetTextPosition(saved.row, saved.column);
    link_.ClearFrame();
  }

  for (char ch : reply.view()) {
    if (ch == '\r' || ch == '\n') {
      const int row = screen.GetTextPosition().row;
      if (row >= kLastEchoRow) {
        screen.ScrollTextWindow(1);
        screen.SetTextPosition(row, kEchoColumn);
      } else {
        screen.SetTextPosition(row + 1, kEchoColumn);
      }
    } else {
      screen.OutText(std::string_view(&ch, 1));
    }
  }
}

}  // namespace trv
