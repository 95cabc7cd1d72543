/*
 * Turns one received frame into the equipment's reply, or into none, with a word on what became of
 * it. HandleFrame leads the way: it parses the frame, finds the device by address, lets a silent
 * one drop it, and compares the line settings. Only then does Respond look up the payload in the
 * request tables, and Shape frames it and spoils it as the device's reply mode asks. Changes that
 * must wait until the reply has left travel with it as a function. In the redundant system the
 * switch unit must stay first in the device list, because its line settings stand for its units
 * too.
 */
#include "model.h"

#include <algorithm>
#include <cctype>

#include "requests.h"

namespace lk70sim {

// The address is at most three digits, so the conversion to int cannot overflow; a fourth digit
// stands where the "/" must be and the frame is refused. The digits are kept as received because
// the reply repeats them: "<005/" means address 5 but is answered with "005". "<5/BR_9600" gives
// head "BR_", mnemonic "BR" and argument "9600"; later underscores stay in the argument.
std::optional<Request> ParseRequest(std::string_view frame) {
  if (frame.empty() || frame[0] != '<') return std::nullopt;
  std::size_t i = 1;
  Request r;
  while (i < frame.size() && std::isdigit(static_cast<unsigned char>(frame[i])) && r.addressText.size() < 3) {
    r.addressText += frame[i++];
  }
  if (r.addressText.empty() || i >= frame.size() || frame[i] != '/') return std::nullopt;
  r.address = std::stoi(r.addressText);
  r.text = std::string(frame.substr(i + 1));
  const std::size_t underscore = r.text.find('_');
  r.hasUnderscore = underscore != std::string::npos;
  r.head = r.hasUnderscore ? r.text.substr(0, underscore + 1) : r.text;
  r.mnemonic = r.hasUnderscore ? r.text.substr(0, underscore) : r.text;
  r.argument = r.hasUnderscore ? r.text.substr(underscore + 1) : std::string();
  return r;
}

// Speed and stop bits are judged before parity, and mixed settings count as a speed mismatch
// whatever the other fields say. With evenNoneAlike, even and none match each other, while odd
// still matches only odd.
LineMatch CompareLine(const Line& device, const HeardLine& heard) {
  if (heard.mixed || heard.speed != device.speed || heard.stopBits != device.stopBits) return LineMatch::SpeedMismatch;
  if (heard.parity == device.parity) return LineMatch::Match;
  const bool bothNotOdd = heard.parity != Parity::Odd && device.parity != Parity::Odd;
  if (heard.evenNoneAlike && bothNotOdd) return LineMatch::Match;
  return LineMatch::ParityMismatch;
}

Model Model::Redundant(int baseAddress, Line line) {
  Model m;
  m.redundant_ = true;
  m.devices_.push_back(MakeSwitchUnit(baseAddress));
  m.devices_.push_back(MakeTerminal("A", baseAddress + 1));
  m.devices_.push_back(MakeTerminal("B", baseAddress + 2));
  for (Device& d : m.devices_) d.line = line;
  return m;
}

Model Model::Single(int address, Line line) {
  Model m;
  m.redundant_ = false;
  m.devices_.push_back(MakeTerminal("T", address));
  m.devices_.front().line = line;
  return m;
}

Device* Model::Find(std::string_view name) {
  std::string n;
  for (char c : name) n += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (n == "SWITCH") n = "S";
  if (n == "TERMINAL") n = "T";
  if (!redundant_ && (n == "A" || n == "1")) n = "T";
  for (Device& d : devices_) {
    if (d.name == n) return &d;
  }
  return nullptr;
}

Device* Model::ByAddress(int address) {
  for (Device& d : devices_) {
    if (d.address == address) return &d;
  }
  return nullptr;
}

Device* Model::SwitchUnit() { return redundant_ ? &devices_.front() : nullptr; }

Device* Model::Unit(char letter) {
  if (!redundant_) return nullptr;
  return Find(std::string(1, letter));
}

const Line& Model::FacingLine(const Device& device) const {
  return redundant_ ? devices_.front().line : device.line;
}

// A xorshift generator: a state of zero would stay zero for ever, which is why Seed puts 1 in its
// place.
uint32_t Model::NextRandom() {
  random_ ^= random_ << 13;
  random_ ^= random_ >> 7;
  random_ ^= random_ << 17;
  return static_cast<uint32_t>(random_ >> 16);
}

std::string Model::FrameReply(const Request& request, const std::string& payload) {
  return ">" + request.addressText + "/" + request.head + payload + "\r\n]";
}

std::string Model::ParityErrorPayload(Parity devicesParity) {
  // What a device answers to characters that fail its parity check. The
  // character after the first blank tells the search which parity the
  // device uses: none after a blank, odd without one.
  switch (devicesParity) {
    case Parity::Odd: return "?OD";
    case Parity::None: return "?  NO";
    case Parity::Even: return "? EV";
  }
  return "?";
}

Answer Model::RespondAnyMode(Device& device, const Request& request) {
  if (!request.hasUnderscore) {
    // A bare frame ("<5/" and the carriage return) only draws the prompt.
    return Value(request.text.empty() ? std::string() : std::string(kUnknownCommand));
  }
  const auto tables = {CommonRequests(),
                       device.kind == DeviceKind::Switch ? SwitchRequests() : UnitRequests()};
  for (const auto& table : tables) {
    for (const RequestHandler& h : table) {
      if (request.mnemonic != h.mnemonic) continue;
      const bool isCommand = !request.argument.empty() || h.commandWithoutArgument;
      // The lock stops commands only: a request with an empty argument passes, unless its row says
      // that it commands without one.
      if (isCommand && h.lockable && device.locked) return Value(kLockedRefusal);
      return h.handle(*this, device, request);
    }
  }
  return Value(kUnknownCommand);
}

Answer Model::Respond(Device& device, const Request& request) {
  if (device.mode == ReplyMode::Question) return Value("?");
  return RespondAnyMode(device, request);
}

Outgoing Model::Shape(Device& device, const Request& request, Answer answer) {
  Outgoing out;
  out.device = device.name;
  out.sendLine = FacingLine(device);
  out.readAs = out.sendLine.parity;
  std::string bytes = FrameReply(request, answer.payload);
  // The insertion point is just before the "]", after the payload's CR LF, so the trailer becomes
  // a line of its own.
  if (!trailer.empty()) bytes.insert(bytes.size() - 1, trailer + "\r\n");
  out.after = std::move(answer.after);
  switch (device.mode) {
    case ReplyMode::Garbage: {
      bytes.clear();
      // Between 5 and 60 characters; "]" is replaced among them, so the only end mark is the one
      // added last.
      const std::size_t n = 5 + NextRandom() % 56;
      for (std::size_t i = 0; i < n; ++i) {
        char c = static_cast<char>(NextRandom() & 0xFF);
        if (c == ']') c = '#';
        bytes += c;
      }
      bytes += ']';
      break;
    }
    case ReplyMode::Overlong: {
      const std::size_t end = bytes.size() - 3;  // before CR LF "]"
      // A reply of 20 bytes with overlongLength 300 gets 280 stars; one already that long stays as
      // it is.
      if (bytes.size() < overlongLength) bytes.insert(end, std::string(overlongLength - bytes.size(), '*'));
      break;
    }
    case ReplyMode::NoEnd:
      bytes.pop_back();
      break;
    case ReplyMode::LostStart:
      bytes.erase(0, std::min(lostCharacters, bytes.size() - 1));  // the "]" at least arrives
      break;
    case ReplyMode::EchoLost:
      // Our frame heard back at the turn-around, its "<" lost.
      bytes = request.addressText + "/" + request.text + "\r" + bytes;
      break;
    case ReplyMode::Junk: {
      std::string junk;
      for (std::size_t i = 0; i < junkLength; ++i) {
        char c = static_cast<char>(NextRandom() & 0x7F);
        if (c == ']') c = '#';
        junk += c;
      }
      bytes = junk + bytes;
      break;
    }
    default:
      break;
  }
  if (device.mode == ReplyMode::Late) {
    // lateNs is when the end mark arrives, so the reply's own time on the line is taken off the
    // pause; a reply that needs longer starts at once.
    const int64_t lineNs = static_cast<int64_t>(bytes.size()) * CharacterNs(out.sendLine.speed);
    out.parts.push_back({std::max<int64_t>(0, lateNs - lineNs), bytes});
  } else if (device.mode == ReplyMode::Split && splitParts <= 0 && bytes.size() > 1) {
    // Every byte on its own, with the pause between them.
    for (std::size_t pos = 0; pos < bytes.size(); ++pos) out.parts.push_back({pos == 0 ? 0 : splitPauseNs, bytes.substr(pos, 1)});
  } else if (device.mode == ReplyMode::Split && splitParts > 1 && bytes.size() > 1) {
    const std::size_t parts = std::min<std::size_t>(static_cast<std::size_t>(splitParts), bytes.size());
    // Rounded up so that no bytes are left over: 20 bytes in 3 parts go as 7, 7 and 6. This can
    // make fewer parts than asked: 9 bytes in 6 parts go as 2, 2, 2, 2 and 1.
    const std::size_t each = (bytes.size() + parts - 1) / parts;
    for (std::size_t pos = 0; pos < bytes.size(); pos += each) {
      out.parts.push_back({pos == 0 ? 0 : splitPauseNs, bytes.substr(pos, each)});
    }
  } else if (device.mode == ReplyMode::Glitch) {
    // A framing error at the turn-around reads as a NUL.
    out.parts.push_back({0, std::string(1, '\0'), true});
    out.parts.push_back({0, bytes});
  } else if (device.mode == ReplyMode::MidSwitch && bytes.size() > 1) {
    out.parts.push_back({0, bytes.substr(0, bytes.size() / 2)});
    out.parts.push_back({0, bytes.substr(bytes.size() / 2), true});
  } else {
    out.parts.push_back({0, bytes});
  }
  if (ackDelayNs > 0 && !request.argument.empty()) out.parts.front().pauseBeforeNs += ackDelayNs;
  return out;
}

namespace {
// A mode set for a number of replies ends with the last of them.
void CountModeUse(Device& device) {
  // A count of zero or less never runs out: the mode then stays until it is set again.
  if (device.modeCount > 0 && --device.modeCount == 0) {
    device.mode = ReplyMode::Normal;
    device.modeCount = -1;
  }
}
}  // namespace

Exchange Model::HandleFrame(std::string_view frame, const HeardLine& heard) {
  Exchange ex;
  const auto request = ParseRequest(frame);
  if (!request) {
    ex.outcome = "not a request";
    return ex;
  }
  Device* device = ByAddress(request->address);
  if (device == nullptr) {
    ex.outcome = "no device";
    return ex;
  }
  ex.device = device->name;
  if (device->mode == ReplyMode::Silent) {
    ex.outcome = "silent";
    CountModeUse(*device);
    return ex;
  }
  const Line& facing = FacingLine(*device);
  const LineMatch match = CompareLine(facing, heard);
  if (match == LineMatch::SpeedMismatch) {
    ex.outcome = "speed mismatch";
    return ex;
  }
  if (match == LineMatch::ParityMismatch) {
    if (parityMismatch == ParityMismatchPolicy::Silent) {
      ex.outcome = "parity mismatch";
      return ex;
    }
    // The UART on the far side keeps characters that fail its parity check,
    // so the error answer reads as sent.
    Outgoing out;
    // This answer does not pass through Shape, so reply mode, trailer and acknowledgement delay
    // leave it alone, and a counted mode is not used up.
    out.device = device->name;
    out.sendLine = facing;
    out.readAs = heard.parity;
    out.parts.push_back({0, FrameReply(*request, ParityErrorPayload(facing.parity))});
    ex.reply = std::move(out);
    ex.outcome = "parity mismatch: error answer";
    return ex;
  }
  Answer answer = Respond(*device, *request);
  ex.reply = Shape(*device, *request, std::move(answer));
  // The outcome is taken before CountModeUse, which may set the mode back to normal; the last
  // reply of a counted mode would otherwise be recorded as a plain answer.
  ex.outcome = device->mode == ReplyMode::Normal ? "answered" : std::string("answered ") + ReplyModeName(device->mode);
  CountModeUse(*device);
  return ex;
}

}  // namespace lk70sim
