// The simulated equipment: a QBX-316 switch unit serving units A and B at
// the two addresses after its own, or one MXU-740 terminal. The model
// answers request frames as the devices do; it knows nothing of time, which
// the line endpoint (line_endpoint.h) adds.
//
// In the redundant system the PC's line ends at the switch unit, which
// passes frames for its units' addresses on to them over its own links and
// returns their replies unchanged. Every request therefore has to arrive
// with the switch unit's line settings; a unit's own settings ("BR_",
// "PS_" of a unit) are those of its link to the switch unit, which the
// switch unit reports in its operating status.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device.h"
#include "line.h"

namespace lk70sim {

// One request frame: "<", address, "/", text, carriage return.
struct Request {
  std::string addressText;  // as received
  int address = -1;
  std::string text;      // everything after the "/"
  std::string head;      // text up to and including its first "_" (all of it without one)
  std::string mnemonic;  // the head without its "_"
  std::string argument;  // after the first "_"
  bool hasUnderscore = false;
};
// Parses the bytes from "<" up to, not including, the carriage return.
std::optional<Request> ParseRequest(std::string_view frame);

// A device's answer before it is framed: the payload after the head, and
// what changes once the reply has left the line.
struct Answer {
  std::string payload;
  std::function<void(class Model&)> after;
};

// What the listener's line looked like while a frame arrived. On a
// pseudo-terminal even parity and no parity cannot be told apart.
struct HeardLine {
  uint32_t speed = 9600;
  Parity parity = Parity::Even;
  int stopBits = 2;
  bool evenNoneAlike = false;
  bool mixed = false;  // the frame's characters came with different settings
};

enum class LineMatch { Match, SpeedMismatch, ParityMismatch };
LineMatch CompareLine(const Line& device, const HeardLine& heard);

// What a device does with a request whose characters it could only read
// with parity errors.
enum class ParityMismatchPolicy { ErrorAnswer, Silent };

// Reply bytes ready for the line, in parts with pauses between them.
struct Outgoing {
  std::string device;
  // marked: sent at another parity than the listener reads, so each
  // character arrives with a parity or framing error.
  struct Part { int64_t pauseBeforeNs = 0; std::string bytes; bool marked = false; };
  std::vector<Part> parts;
  Line sendLine;      // speed and stop bits the reply is paced at
  Parity readAs = Parity::Even;  // parity the listener's UART reads it with
  std::function<void(Model&)> after;
};

struct Exchange {
  std::optional<Outgoing> reply;
  std::string device;   // addressed device, empty when none
  std::string outcome;  // "answered", "no device", "speed mismatch", ...
};

class Model {
 public:
  // A switch unit at baseAddress with units A and B at the next two.
  static Model Redundant(int baseAddress = 1, Line line = {});
  static Model Single(int address = 1, Line line = {});

  bool redundant() const { return redundant_; }
  std::vector<Device>& devices() { return devices_; }
  const std::vector<Device>& devices() const { return devices_; }
  // "S" (or "switch"), "A", "B", "T" (the single terminal, also "A").
  Device* Find(std::string_view name);
  Device* ByAddress(int address);
  Device* SwitchUnit();
  // The unit "A" or "B" of the redundant system.
  Device* Unit(char letter);
  // The line settings a request to the device must arrive with.
  const Line& FacingLine(const Device& device) const;

  // The whole exchange for one received frame: address, line check, the
  // device's answer and its reply mode.
  Exchange HandleFrame(std::string_view frame, const HeardLine& heard);
  // The device's answer to a request, as its firmware forms it.
  Answer Respond(Device& device, const Request& request);
  // Framing: ">" head payload CR LF "]".
  static std::string FrameReply(const Request& request, const std::string& payload);

  uint32_t NextRandom();
  void Seed(uint64_t seed) { random_ = seed ? seed : 1; }

  ParityMismatchPolicy parityMismatch = ParityMismatchPolicy::ErrorAnswer;
  int64_t splitPauseNs = 150'000'000;
  int splitParts = 3;
  std::size_t overlongLength = 300;
  // Forms real equipment sends that the friendly defaults avoid.
  FaultBytes faultBytes = FaultBytes::Printable;
  bool longLockTexts = false;  // "LOCKED"/"ENABLED" instead of "LK"/"EN"
  // "late": the reply's end mark arrives this long after the request's end
  // (the console's time-out at 9600 baud for a short request: 36 ticks).
  int64_t lateNs = 1'977'000'000;
  // "junk": length of the burst before the reply.
  std::size_t junkLength = 300;
  // "loststart": how many of the reply's first characters are lost.
  std::size_t lostCharacters = 1;
  // A command's acknowledgement starts this much later than a poll's reply
  // (equipment that acts before it answers); an operator may press Esc meanwhile.
  int64_t ackDelayNs = 0;
  // Text the equipment puts between the payload's line and the end mark
  // (the reply form allows more after the payload); empty: none.
  std::string trailer;

  // Texts of the answers that are not values.
  static constexpr const char* kUnknownCommand = "?UNKNOWN COMMAND";
  static constexpr const char* kInvalidValue = "?INVALID VALUE";
  static constexpr const char* kOptionAbsent = "?5 OPTION NOT FITTED";
  static constexpr const char* kLockedRefusal = "LOCKED - COMMAND REFUSED";
  static std::string ParityErrorPayload(Parity devicesParity);

 private:
  Answer RespondAnyMode(Device& device, const Request& request);
  Outgoing Shape(Device& device, const Request& request, Answer answer);

  bool redundant_ = true;
  std::vector<Device> devices_;
  uint64_t random_ = 0x2545F4914F6CDD1DULL;
};

}  // namespace lk70sim
