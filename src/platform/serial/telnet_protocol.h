// The client side of telnet with the COM-PORT-OPTION (RFC 854, 855, 856,
// 858, 1143, 2217): what a network serial server needs to carry the line's
// bytes and take its speed, parity, data bits, stop bits, RTS and purges.
//
// It does no input or output of its own: bytes received from the server go
// in through Receive(), which gives back the line's data; everything this
// side has to send (answers to the server's option requests, COM-PORT
// commands, escaped data) collects in one output stream, in order, taken
// with TakeOutput(). That keeps it testable against a scripted peer and
// lets the owner put the socket into its own single wait.
//
// Options: this side offers BINARY, SUPPRESS-GO-AHEAD and COM-PORT-OPTION
// and asks the server for BINARY and SUPPRESS-GO-AHEAD; anything else the
// server offers or asks for (ECHO among them) is refused. Negotiation
// follows the Q method of RFC 1143 without its queue, so that no answer is
// ever sent twice and no request loops.
//
// A server that refuses COM-PORT-OPTION still carries data; the line
// settings, RTS and purges are then not sent (ComPortRefused()).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace trv {

namespace telnet {
constexpr uint8_t kIac = 255;
constexpr uint8_t kDont = 254;
constexpr uint8_t kDo = 253;
constexpr uint8_t kWont = 252;
constexpr uint8_t kWill = 251;
constexpr uint8_t kSb = 250;
constexpr uint8_t kSe = 240;

constexpr uint8_t kOptionBinary = 0;
constexpr uint8_t kOptionEcho = 1;
constexpr uint8_t kOptionSuppressGoAhead = 3;
constexpr uint8_t kOptionComPort = 44;

// COM-PORT-OPTION commands, client to server; the server answers with the
// same command plus 100.
constexpr uint8_t kSetBaudRate = 1;
constexpr uint8_t kSetDataSize = 2;
constexpr uint8_t kSetParity = 3;
constexpr uint8_t kSetStopSize = 4;
constexpr uint8_t kSetControl = 5;
constexpr uint8_t kPurgeData = 12;
constexpr uint8_t kServerOffset = 100;

// Values of SET-PARITY, SET-STOPSIZE, SET-CONTROL and PURGE-DATA.
constexpr uint8_t kParityNoneValue = 1;
constexpr uint8_t kParityOddValue = 2;
constexpr uint8_t kParityEvenValue = 3;
constexpr uint8_t kControlDtrOn = 8;
constexpr uint8_t kControlRtsOn = 11;
constexpr uint8_t kControlRtsOff = 12;
constexpr uint8_t kPurgeReceive = 1;   // the server's buffer of data from the device
constexpr uint8_t kPurgeTransmit = 2;  // the server's buffer of data to the device
}  // namespace telnet

// The line settings in the terms of the COM-PORT-OPTION.
struct ComPortLine {
  uint32_t baud = 9600;
  uint8_t dataSize = 7;
  uint8_t parity = telnet::kParityEvenValue;
  uint8_t stopSize = 2;
  bool operator==(const ComPortLine&) const = default;
};

class TelnetProtocol {
 public:
  // A new connection: forgets every option state and the decoder's state
  // (a sequence cut off by a lost connection does not reach into the next
  // one) and queues this side's opening requests. The line settings given
  // so far are kept and sent once the server takes COM-PORT-OPTION.
  void Start();

  // Bytes from the server. The line's data bytes are appended to data;
  // answers go to the output stream.
  void Receive(const uint8_t* bytes, std::size_t length, std::string& data);
  // The line's data to the server, escaped, appended to the output stream.
  void SendData(const char* bytes, std::size_t length);

  // Line changes. Sent at once while COM-PORT-OPTION is agreed, otherwise
  // kept and sent when it is.
  void SetLine(const ComPortLine& line);
  void SetRts(bool raised);
  void Purge(uint8_t which);

  // What is to be sent, in order; the stream is emptied.
  std::string TakeOutput();
  bool HasOutput() const { return !out_.empty(); }

  bool ComPortAgreed() const { return us_[kComPortSlot] == State::kYes; }
  bool ComPortRefused() const { return comPortRefused_; }
  // True once the server has answered the request for COM-PORT-OPTION.
  bool ComPortSettled() const { return ComPortAgreed() || comPortRefused_; }
  // True once the server's port runs at the settings sent: it has answered
  // every SET-BAUDRATE, -DATASIZE, -PARITY and -STOPSIZE sent on this
  // connection, or it refused the option (its port is then its own).
  bool LineConfirmed() const;
  bool BinaryToServer() const { return us_[kBinarySlot] == State::kYes; }
  bool BinaryFromServer() const { return him_[kBinarySlot] == State::kYes; }
  const ComPortLine& Line() const { return line_; }
  bool Rts() const { return rts_; }
  // The speed the server last reported in answer to SET-BAUDRATE (0: none).
  uint32_t ServerBaud() const { return serverBaud_; }
  uint8_t ServerParity() const { return serverParity_; }
  // Where the server's answers to the line settings sent name other
  // settings than were asked (a server whose port cannot hold them): for
  // the row-30 notice and the system log, "PARITY NONE, asked EVEN" and so
  // on, joined by "; "; empty while they agree or are not all answered.
  std::string LineMismatch() const;
  // Subnegotiations dropped because they did not fit or were malformed.
  int DroppedSubnegotiations() const { return droppedSubnegotiations_; }

 private:
  enum class State : uint8_t { kNo, kYes, kWantNo, kWantYes };
  enum class Decode : uint8_t { kData, kCr, kIac, kOption, kSb, kSbData, kSbIac };
  // The options this side tracks; every other one is refused outright.
  static constexpr int kBinarySlot = 0;
  static constexpr int kSgaSlot = 1;
  static constexpr int kComPortSlot = 2;
  static constexpr int kSlots = 3;
  static int SlotOf(uint8_t option);

  void Command(uint8_t verb, uint8_t option);
  void OnOption(uint8_t verb, uint8_t option);
  void OnSubnegotiation();
  void ComPortNowAgreed();
  void SendComPort(uint8_t command, const uint8_t* value, std::size_t length);
  void SendComPortByte(uint8_t command, uint8_t value) { SendComPort(command, &value, 1); }
  void SendBaud();
  void SendLineSettings();

  std::string out_;
  State us_[kSlots] = {};
  State him_[kSlots] = {};
  bool comPortRefused_ = false;
  ComPortLine line_;
  bool rts_ = true;
  // What the server was last sent on this connection.
  ComPortLine sentLine_;
  bool sentRts_ = true;

  Decode decode_ = Decode::kData;
  uint8_t verb_ = 0;
  static constexpr std::size_t kMaxSubnegotiation = 64;
  uint8_t sb_[kMaxSubnegotiation] = {};
  std::size_t sbLength_ = 0;
  bool sbOverflow_ = false;
  int droppedSubnegotiations_ = 0;
  uint32_t serverBaud_ = 0;
  uint8_t serverParity_ = 0;
  uint8_t serverDataSize_ = 0;
  uint8_t serverStopSize_ = 0;
  // Line settings sent and not yet answered, per command (SET-BAUDRATE to
  // SET-STOPSIZE, at [command - 1]).
  static constexpr int kLineCommands = 4;
  int unanswered_[kLineCommands] = {};
};

}  // namespace trv
