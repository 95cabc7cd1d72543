/*
 * Turns bytes from a telnet server into line data and option decisions, and turns line data and
 * port settings into escaped telnet bytes. Start() queues the opening requests and must come
 * before the first Receive() of each connection. Receive() runs a byte-at-a-time state machine
 * whose state survives between calls; it hands finished option commands to OnOption() and finished
 * subnegotiations to OnSubnegotiation(). Agreement on COM-PORT-OPTION triggers the first sending
 * of the line settings, and later changes send only differences. Everything to be sent passes
 * through out_, so its order is the order of the calls.
 */
#include "platform/serial/telnet_protocol.h"

namespace trv {

using namespace telnet;

namespace {
constexpr uint8_t kCr = 13;
}  // namespace

// Gives the index into us_ and him_, or -1 for an option that is not tracked; callers must rule
// out -1 before indexing.
int TelnetProtocol::SlotOf(uint8_t option) {
  switch (option) {
    case kOptionBinary: return kBinarySlot;
    case kOptionSuppressGoAhead: return kSgaSlot;
    case kOptionComPort: return kComPortSlot;
    default: return -1;
  }
}

void TelnetProtocol::Start() {
  out_.clear();
  for (int i = 0; i < kSlots; ++i) us_[i] = him_[i] = State::kNo;
  comPortRefused_ = false;
  decode_ = Decode::kData;
  sbLength_ = 0;
  sbOverflow_ = false;
  serverBaud_ = 0;
  serverParity_ = 0;
  serverDataSize_ = 0;
  serverStopSize_ = 0;
  for (int& n : unanswered_) n = 0;

  // kWantYes records that a request is already on its way, so OnOption() takes the server's
  // agreement without answering it again. him_ for COM-PORT stays kNo because the server is never
  // asked to send that option.
  us_[kBinarySlot] = us_[kSgaSlot] = us_[kComPortSlot] = State::kWantYes;
  him_[kBinarySlot] = him_[kSgaSlot] = State::kWantYes;
  Command(kWill, kOptionBinary);
  Command(kDo, kOptionBinary);
  Command(kWill, kOptionSuppressGoAhead);
  Command(kDo, kOptionSuppressGoAhead);
  Command(kWill, kOptionComPort);
}

void TelnetProtocol::Command(uint8_t verb, uint8_t option) {
  out_.push_back(static_cast<char>(kIac));
  out_.push_back(static_cast<char>(verb));
  out_.push_back(static_cast<char>(option));
}

// Moves one direction of one option to its new state and replies only when the server started the
// change. After our DO BINARY, a WILL BINARY only turns kWantYes into kYes; the same WILL arriving
// in kNo is answered with DO.
void TelnetProtocol::OnOption(uint8_t verb, uint8_t option) {
  const int slot = SlotOf(option);
  // The server may send BINARY and SUPPRESS-GO-AHEAD; this side may send
  // those and COM-PORT-OPTION (the server side of that option is not ours).
  const bool himWanted = slot == kBinarySlot || slot == kSgaSlot;
  const bool usWanted = slot >= 0;

  if (verb == kWill || verb == kWont) {
    if (!himWanted) {
      // Only an offer needs refusing. A WONT for something that was never on changes nothing, and
      // answering it could start a loop.
      if (verb == kWill) Command(kDont, option);
      return;
    }
    State& s = him_[slot];
    if (verb == kWill) {
      if (s == State::kNo) Command(kDo, option);
      s = State::kYes;
    } else {
      if (s == State::kYes) Command(kDont, option);
      s = State::kNo;
    }
    return;
  }

  // DO or DONT: about this side's sending.
  if (!usWanted) {
    if (verb == kDo) Command(kWont, option);
    return;
  }
  State& s = us_[slot];
  const State before = s;
  if (verb == kDo) {
    if (s == State::kNo) Command(kWill, option);
    s = State::kYes;
    // Only the step into kYes sends the settings, so a repeated DO does not send them twice. Any
    // WILL owed was queued above and so precedes them.
    if (slot == kComPortSlot && before != State::kYes) ComPortNowAgreed();
  } else {
    if (s == State::kYes) Command(kWont, option);
    if (slot == kComPortSlot && before == State::kWantYes) comPortRefused_ = true;
    s = State::kNo;
  }
}

void TelnetProtocol::Receive(const uint8_t* bytes, std::size_t length, std::string& data) {
  for (std::size_t i = 0; i < length; ++i) {
    const uint8_t b = bytes[i];
    switch (decode_) {
      case Decode::kCr:
        // Without BINARY a bare carriage return travels as CR NUL.
        decode_ = Decode::kData;
        // The carriage return was delivered when it arrived, so only the NUL is swallowed. Any
        // other byte falls through as ordinary input, and an IAC here still starts a command.
        if (b == 0) break;
        [[fallthrough]];
      case Decode::kData:
        if (b == kIac) {
          decode_ = Decode::kIac;
        } else {
          data.push_back(static_cast<char>(b));
          if (b == kCr && !BinaryFromServer()) decode_ = Decode::kCr;
        }
        break;
      case Decode::kIac:
        decode_ = Decode::kData;
        // A doubled 255 stands for one data byte of 255.
        if (b == kIac) {
          data.push_back(static_cast<char>(kIac));
        } else if (b == kWill || b == kWont || b == kDo || b == kDont) {
          verb_ = b;
          decode_ = Decode::kOption;
        } else if (b == kSb) {
          decode_ = Decode::kSb;
        }
        // Anything else (NOP, GA, DM, a stray SE...) carries no data.
        break;
      case Decode::kOption:
        decode_ = Decode::kData;
        OnOption(verb_, b);
        break;
      case Decode::kSb:
        // The first byte is the option number. It is stored at index 0 and counts towards the
        // length limit.
        sb_[0] = b;
        sbLength_ = 1;
        sbOverflow_ = false;
        decode_ = Decode::kSbData;
        break;
      case Decode::kSbData:
      case Decode::kSbIac:
        if (decode_ == Decode::kSbData && b == kIac) {
          decode_ = Decode::kSbIac;
          break;
        }
        // SE ends the block only straight after IAC; a lone 240 is an ordinary value byte.
        if (decode_ == Decode::kSbIac && b == kSe) {
          decode_ = Decode::kData;
          OnSubnegotiation();
          break;
        }
        if (decode_ == Decode::kSbIac && b != kIac) {
          // IAC and a command inside a subnegotiation: the server cut it
          // short. Drop it and take the command as one.
          ++droppedSubnegotiations_;
          decode_ = Decode::kIac;
          // Steps back so that the loop reads this byte again in state kIac. If it is the first
          // byte of a call, i wraps around and the loop's increment brings it back to 0, which is
          // well defined for an unsigned type.
          --i;
          break;
        }
        decode_ = Decode::kSbData;
        // An escaped IAC also arrives here and is stored once. The 65th byte sets the overflow
        // flag, and the whole block is dropped at its end rather than used cut short.
        if (sbLength_ < kMaxSubnegotiation) {
          sb_[sbLength_++] = b;
        } else {
          sbOverflow_ = true;
        }
        break;
    }
  }
}

void TelnetProtocol::OnSubnegotiation() {
  if (sbOverflow_) {
    ++droppedSubnegotiations_;
    return;
  }
  if (sbLength_ < 2 || sb_[0] != kOptionComPort) return;
  const uint8_t command = sb_[1];
  const uint8_t* value = sb_ + 2;
  const std::size_t valueLength = sbLength_ - 2;
  // Answers 101 to 104 map to counters 0 to 3. The count drops whatever the value's length, and
  // the check against zero keeps unrequested notifications from making it negative.
  if (command > kServerOffset && command <= kServerOffset + kLineCommands) {
    int& n = unanswered_[command - kServerOffset - 1];
    if (n > 0) --n;
  }
  if (command == kServerOffset + kSetBaudRate && valueLength == 4) {
    // Most significant byte first: 0, 0, 37, 128 gives 37 * 256 + 128 = 9600. The casts keep the
    // shift by 24 out of signed int.
    serverBaud_ = static_cast<uint32_t>(value[0]) << 24 | static_cast<uint32_t>(value[1]) << 16 |
                  static_cast<uint32_t>(value[2]) << 8 | value[3];
  } else if (command == kServerOffset + kSetParity && valueLength == 1) {
    serverParity_ = value[0];
  } else if (command == kServerOffset + kSetDataSize && valueLength == 1) {
    serverDataSize_ = value[0];
  } else if (command == kServerOffset + kSetStopSize && valueLength == 1) {
    serverStopSize_ = value[0];
  }
  // The other answers and notifications (line and modem state) change
  // nothing here.
}

void TelnetProtocol::SendData(const char* bytes, std::size_t length) {
  // Read once for the whole call, as only Receive() and Start() change the option state. Until
  // BINARY is agreed, 13 leaves as 13, 0; a 255 is doubled in either mode.
  const bool binary = BinaryToServer();
  for (std::size_t i = 0; i < length; ++i) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    out_.push_back(static_cast<char>(b));
    if (b == kIac) out_.push_back(static_cast<char>(kIac));
    if (b == kCr && !binary) out_.push_back('\0');
  }
}

void TelnetProtocol::SendComPort(uint8_t command, const uint8_t* value, std::size_t length) {
  // Counts only the four line settings, commands 1 to 4; control and purge requests do not hold up
  // LineConfirmed().
  if (command >= kSetBaudRate && command <= kLineCommands) ++unanswered_[command - 1];
  // Only the answer to this request says what the server now holds.
  if (command == kSetBaudRate) serverBaud_ = 0;
  if (command == kSetDataSize) serverDataSize_ = 0;
  if (command == kSetParity) serverParity_ = 0;
  if (command == kSetStopSize) serverStopSize_ = 0;
  out_.push_back(static_cast<char>(kIac));
  out_.push_back(static_cast<char>(kSb));
  out_.push_back(static_cast<char>(kOptionComPort));
  out_.push_back(static_cast<char>(command));
  // A value byte of 255 must be doubled, or the server would read it as the start of a command:
  // speed 65280 travels as 0, 0, 255, 255, 0.
  for (std::size_t i = 0; i < length; ++i) {
    out_.push_back(static_cast<char>(value[i]));
    if (value[i] == kIac) out_.push_back(static_cast<char>(kIac));
  }
  out_.push_back(static_cast<char>(kIac));
  out_.push_back(static_cast<char>(kSe));
}

void TelnetProtocol::ComPortNowAgreed() {
  // Sends all four settings without comparing, because sentLine_ may still describe an earlier
  // connection.
  SendLineSettings();
  SendComPortByte(kSetControl, kControlDtrOn);
  SendComPortByte(kSetControl, rts_ ? kControlRtsOn : kControlRtsOff);
  sentRts_ = rts_;
}

void TelnetProtocol::SendBaud() {
  // Four bytes, most significant first.
  const uint8_t baud[4] = {static_cast<uint8_t>(line_.baud >> 24), static_cast<uint8_t>(line_.baud >> 16),
                           static_cast<uint8_t>(line_.baud >> 8), static_cast<uint8_t>(line_.baud)};
  SendComPort(kSetBaudRate, baud, sizeof baud);
}

void TelnetProtocol::SendLineSettings() {
  SendBaud();
  SendComPortByte(kSetDataSize, line_.dataSize);
  SendComPortByte(kSetParity, line_.parity);
  SendComPortByte(kSetStopSize, line_.stopSize);
  sentLine_ = line_;
}

void TelnetProtocol::SetLine(const ComPortLine& line) {
  line_ = line;
  // Before agreement the request only rests in line_, where SendLineSettings() picks it up later.
  if (!ComPortAgreed() || line_ == sentLine_) return;
  // Only what changed: the console asks for the same settings again and
  // again in some states, and each one is a change of the server's port.
  if (line_.baud != sentLine_.baud) SendBaud();
  if (line_.dataSize != sentLine_.dataSize) SendComPortByte(kSetDataSize, line_.dataSize);
  if (line_.parity != sentLine_.parity) SendComPortByte(kSetParity, line_.parity);
  if (line_.stopSize != sentLine_.stopSize) SendComPortByte(kSetStopSize, line_.stopSize);
  sentLine_ = line_;
}

namespace {

const char* ParityName(uint8_t value) {
  switch (value) {
    case kParityNoneValue: return "NONE";
    case kParityOddValue: return "ODD";
    case kParityEvenValue: return "EVEN";
    case 4: return "MARK";
    case 5: return "SPACE";
    default: return "UNKNOWN";
  }
}

// Code 3 means one and a half stop bits; 1 and 2 stand for themselves.
std::string StopName(uint8_t value) { return value == 3 ? "1.5" : std::to_string(value); }

}  // namespace

std::string TelnetProtocol::LineMismatch() const {
  // A refusal counts as confirmed in LineConfirmed(), so it is ruled out separately: there are no
  // answers to compare then.
  if (comPortRefused_ || !LineConfirmed()) return {};
  std::string out;
  auto add = [&out](const std::string& what) { out += (out.empty() ? "" : "; ") + what; };
  // Zero means that no usable answer has come since the last request, so it is not reported as a
  // difference.
  if (serverBaud_ != 0 && serverBaud_ != line_.baud)
    add("SPEED " + std::to_string(serverBaud_) + ", asked " + std::to_string(line_.baud));
  if (serverDataSize_ != 0 && serverDataSize_ != line_.dataSize)
    add("DATA SIZE " + std::to_string(serverDataSize_) + ", asked " + std::to_string(line_.dataSize));
  if (serverParity_ != 0 && serverParity_ != line_.parity)
    add(std::string("PARITY ") + ParityName(serverParity_) + ", asked " + ParityName(line_.parity));
  if (serverStopSize_ != 0 && serverStopSize_ != line_.stopSize)
    add("STOP BITS " + StopName(serverStopSize_) + ", asked " + StopName(line_.stopSize));
  return out;
}

bool TelnetProtocol::LineConfirmed() const {
  if (comPortRefused_) return true;
  if (!ComPortAgreed()) return false;
  for (int n : unanswered_) {
    if (n > 0) return false;
  }
  return true;
}

// The wanted level is kept even when nothing can be sent; ComPortNowAgreed() sends it upon
// agreement.
void TelnetProtocol::SetRts(bool raised) {
  rts_ = raised;
  if (!ComPortAgreed() || raised == sentRts_) return;
  SendComPortByte(kSetControl, raised ? kControlRtsOn : kControlRtsOff);
  sentRts_ = raised;
}

void TelnetProtocol::Purge(uint8_t which) {
  // Unlike the settings, a purge is not remembered: asked for before agreement, it is dropped.
  if (ComPortAgreed()) SendComPortByte(kPurgeData, which);
}

std::string TelnetProtocol::TakeOutput() {
  std::string taken;
  // Swapping leaves out_ empty, so each byte is handed out once and the caller owns it from then
  // on.
  taken.swap(out_);
  return taken;
}

}  // namespace trv
