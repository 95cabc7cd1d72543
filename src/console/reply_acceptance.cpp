// Which complete reply is taken as the answer to the request out.
#include "console/console.h"
#include "replies/reply_head.h"

namespace trv {

namespace {

// A parity change is acknowledged as the line switches: part of the answer
// comes under the old parity, part under the new, and every character may
// carry a parity mark. Its marks say nothing about the text.
bool IsParityChange(std::string_view frame) {
  const std::size_t slash = frame.find('/');
  if (frame.empty() || frame.front() != '<' || slash == std::string_view::npos) return false;
  const std::string_view rest = frame.substr(slash + 1);
  return rest.size() > 3 && (rest[0] == 'P' || rest[0] == 'p') && (rest[1] == 'S' || rest[1] == 's') &&
         rest[2] == '_' && rest[3] != '\r';
}

}  // namespace

bool Core::ReplyAnswersRequest() {
  Link& link = c_.link;
  const RequestLedger& requests = link.Requests();
  const bool terminalShown = screenId_ == kTerminalScreen && replyScreenId_ == kTerminalScreen;
  // Terminal mode shows whatever the equipment says, also after the line's
  // time-out, marked characters as read (the operator judges them, and a
  // parity change switches the line in the middle of its answer); elsewhere
  // a reply with no request out answers nothing.
  if (!link.RequestOutstanding()) return terminalShown;
  // A raw line typed by the operator: its answer is not checked.
  if (requests.IsTerminalLine()) return true;
  const ReplyHeadVerdict verdict = CheckReplyHead(reception.Text(), reception.Frame(), requests.IsCommand());
  if (!verdict.answers) return false;
  // A parity or framing error inside the head or payload taken: not the
  // equipment's answer as it sent it. Before the head (a glitch at the
  // turn-around) it costs nothing.
  if (reception.MarkedFrom(verdict.headStart) && !IsParityChange(reception.Frame())) return false;
  reception.DropBefore(verdict.headStart);
  return true;
}

}  // namespace trv
