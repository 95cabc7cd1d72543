#include "replies/reply_head.h"

#include <cctype>

namespace trv {

namespace {

struct FrameHead {
  std::string_view address;   // digits
  std::string_view mnemonic;  // without its "_"
  std::string_view argument;  // up to the carriage return
};

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char ch : text)
    if (ch < '0' || ch > '9') return false;
  return true;
}

// Letters and digits only, as a mnemonic is written.
bool IsWord(std::string_view text) {
  if (text.empty()) return false;
  for (char ch : text)
    if (!std::isalnum(static_cast<unsigned char>(ch))) return false;
  return true;
}

// Digits without leading zeros ("007" and "7" name the same device; "0" stays).
std::string_view Significant(std::string_view digits) {
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

bool SameAddress(std::string_view a, std::string_view b) {
  return AllDigits(a) && AllDigits(b) && Significant(a) == Significant(b);
}

bool SameMnemonic(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (std::toupper(x) != std::toupper(y)) return false;
  }
  return true;
}

// Splits "<address/MNEMONIC_argument\r"; false when the frame is not of that form.
bool ParseFrame(std::string_view frame, FrameHead& head) {
  if (frame.empty() || frame.front() != '<') return false;
  const std::size_t slash = frame.find('/');
  const std::size_t underscore = frame.find('_');
  if (slash == std::string_view::npos || underscore == std::string_view::npos || underscore < slash) return false;
  head.address = frame.substr(1, slash - 1);
  head.mnemonic = frame.substr(slash + 1, underscore - slash - 1);
  std::string_view rest = frame.substr(underscore + 1);
  const std::size_t cr = rest.find('\r');
  head.argument = cr == std::string_view::npos ? rest : rest.substr(0, cr);
  return AllDigits(head.address) && !head.mnemonic.empty();
}

// Commands that give a device a new address; it may answer from there.
bool IsAddressCommand(const FrameHead& sent) {
  return !sent.argument.empty() && sent.mnemonic.size() <= 3 && sent.mnemonic.size() >= 2 &&
         SameMnemonic(sent.mnemonic.substr(0, 2), "AS");
}

// Our frame heard back without its "<" (lost at the turn-around): the rest
// of the frame, its carriage return included, and then not the line feed
// (or end mark) with which an answer's payload line would go on. An
// acknowledgement repeats its command's text; without its start mark it
// reads the same up to the carriage return, and its line feed tells it.
bool IsEchoWithoutStart(std::string_view text, std::string_view frame) {
  const std::string_view echo = frame.substr(1);
  if (echo.empty() || text.size() <= echo.size() || text.substr(0, echo.size()) != echo) return false;
  const char next = text[echo.size()];
  return next != '\n' && next != ']';
}

}  // namespace

ReplyHeadVerdict CheckReplyHead(std::string_view reply, std::string_view sentFrame, bool command) {
  FrameHead sent;
  if (!ParseFrame(sentFrame, sent)) return {true, 0};

  // The earliest head that answers the frame; what stands before it (noise,
  // the frame's own echo) is no part of the reply.
  std::size_t found = std::string_view::npos;
  bool anyHead = false;
  // Heads with an address: digits, "/", the mnemonic and "_", with the
  // start mark before the digits or lost at the turn-around.
  for (std::size_t slash = reply.find('/'); slash != std::string_view::npos; slash = reply.find('/', slash + 1)) {
    std::size_t digits = slash;
    while (digits > 0 && reply[digits - 1] >= '0' && reply[digits - 1] <= '9') --digits;
    if (digits == slash) continue;
    const std::size_t underscore = reply.find('_', slash);
    if (underscore == std::string_view::npos) break;
    const std::string_view mnemonic = reply.substr(slash + 1, underscore - slash - 1);
    if (!IsWord(mnemonic)) continue;
    // "<" before the address: a frame, our own heard back, never an answer.
    if (digits > 0 && reply[digits - 1] == '<') continue;
    if (IsEchoWithoutStart(reply.substr(digits), sentFrame) && (digits == 0 || reply[digits - 1] != '>')) continue;
    anyHead = true;
    const std::string_view address = reply.substr(digits, slash - digits);
    if (!SameMnemonic(mnemonic, sent.mnemonic)) continue;
    if (!SameAddress(address, sent.address) && !(IsAddressCommand(sent) && SameAddress(address, sent.argument)))
      continue;
    found = digits > 0 && reply[digits - 1] == '>' ? digits - 1 : digits;
    break;
  }
  // Heads without an address: the start mark, the mnemonic and "_".
  for (std::size_t mark = reply.find('>'); mark != std::string_view::npos && mark < found;
       mark = reply.find('>', mark + 1)) {
    const std::size_t underscore = reply.find('_', mark);
    if (underscore == std::string_view::npos) break;
    const std::string_view head = reply.substr(mark + 1, underscore - mark - 1);
    if (!IsWord(head)) continue;
    anyHead = true;
    if (SameMnemonic(head, sent.mnemonic)) {
      found = mark;
      break;
    }
  }
  if (found != std::string_view::npos) return {true, found};
  if (!command && !anyHead && reply.find('?') != std::string_view::npos) return {true, 0};
  return {};
}

}  // namespace trv
