#include "link/request_in_flight.h"

namespace trv {

void RequestLedger::ExpectPoll(int requestType, int device, int screenId) {
  next_ = {};
  next_.purpose = RequestPurpose::kPoll;
  next_.requestType = static_cast<uint8_t>(requestType);
  next_.device = static_cast<uint8_t>(device);
  next_.screenId = static_cast<uint8_t>(screenId);
}

void RequestLedger::ExpectCommand(const CommandTarget& target, int screenId) {
  next_ = {};
  next_.purpose = RequestPurpose::kCommand;
  next_.command = target;
  next_.device = target.device;
  next_.screenId = static_cast<uint8_t>(screenId);
}

void RequestLedger::ExpectTerminalLine(int screenId) {
  next_ = {};
  next_.purpose = RequestPurpose::kTerminalLine;
  next_.screenId = static_cast<uint8_t>(screenId);
}

void RequestLedger::ExpectSearch() {
  next_ = {};
  next_.purpose = RequestPurpose::kSearch;
}

void RequestLedger::Queued(std::string_view frame, const PcLineSettings& line) {
  // A frame queued without a word of what it is for (a search's own
  // exchange) is a search frame: it answers nothing the main loop decodes.
  if (next_.purpose == RequestPurpose::kNone) next_.purpose = RequestPurpose::kSearch;
  current_ = next_;
  current_.frame.AssignBytes(frame);
  current_.lineAtSend = line;
  current_.abandoned = false;
  next_ = {};
  outstanding_ = true;
}

void RequestLedger::Abandon() {
  if (InFlight() && !IsCommand()) current_.abandoned = true;
}

RequestInFlight RequestLedger::Finish() {
  RequestInFlight ended = current_;
  current_ = {};
  outstanding_ = false;
  return ended;
}

}  // namespace trv
