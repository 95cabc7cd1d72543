// The reply dispatcher: the choice of branch, and the poll branch with its
// routing of each reply by request type (link/request_catalogue.h) to a
// decoder and a redraw.
#include <cstddef>
#include <string>

#include "core/settings.h"
#include "devices/device_state.h"
#include "link/link.h"
#include "link/request_catalogue.h"
#include "replies/replies.h"
#include "replies/reply_text.h"
#include "screens/screens.h"

namespace trv {

// The screen is tested before the edit state, so on the terminal screen a reply goes to
// TerminalBranch even while an entry is open. An open entry sends it to the acknowledgement, and
// only what is left counts as a poll answer.
void Replies::DispatchReply(std::string_view reply) {
  if (up_.screenId() == kTerminalScreen) {
    TerminalBranch(reply);
  } else if (up_.editActive()) {
    AcknowledgementBranch(reply);
    // AcknowledgeTarget has several exits and none clears the frame, so it is done here;
    // PollBranch needs no such call because DecodePoll ends with it.
    link_.ClearFrame();
  } else {
    PollBranch(reply);
  }
}

void Replies::AnswerPoll(const RequestInFlight& request, std::string_view reply) {
  // The poll answered, as the state-driven PollBranch would find it.
  link_.NotePollAnswered(request.requestType);
  up_.serveDevice(request.device);
  DecodePoll(request.requestType, DeviceAt(request.device), reply);
}

void Replies::PollBranch(std::string_view reply) {
  DecodePoll(link_.RequestType(), DeviceAt(up_.pollDevice()), reply);
}

// A request type the catalogue does not know skips decoding and redraw, but the keys are still
// released and the frame cleared, as they are after a refused reply.
void Replies::DecodePoll(int requestType, const Device& device, std::string_view reply) {
  if (const std::optional<RequestInfo> request = FindRequest(requestType)) {
    DecodeFor(DecoderMember(request->decode), DecodeTarget{device, request->commField}, reply);
    RedrawAfterPoll(request->redraw, device);
  }
  up_.releaseKeys();
  link_.ClearFrame();
}

// Keeps the reply and its device at hand while the decoder runs, so that RefuseReply can name both
// without being passed them. Both are reset afterwards because they only refer to the caller's
// objects. A nested call would wipe the outer one's context.
void Replies::DecodeFor(ReplyDecoder decoder, const DecodeTarget& target, std::string_view reply) {
  decoding_ = reply;
  decodingFor_ = &target.device;
  if (decoder != nullptr) (this->*decoder)(target, reply);
  decoding_ = {};
  decodingFor_ = nullptr;
}

ReplyDecoder Replies::DecoderMember(Decoder decoder) {
  switch (decoder) {
    case Decoder::kSwitchIdentification: return &Replies::DecodeSwitchIdentification;
    case Decoder::kSwitchOperatingStatus: return &Replies::DecodeSwitchOperatingStatus;
    case Decoder::kSwitchMaintenanceStatus: return &Replies::DecodeSwitchMaintenanceStatus;
    case Decoder::kSwitchFaultStatus: return &Replies::DecodeSwitchFaultStatus;
    case Decoder::kUnitIdentification: return &Replies::DecodeUnitIdentification;
    case Decoder::kUnitOperatingStatus: return &Replies::DecodeUnitOperatingStatus;
    case Decoder::kUnitMaintenanceStatus: return &Replies::DecodeUnitMaintenanceStatus;
    case Decoder::kUnitFaultStatus: return &Replies::DecodeUnitFaultStatus;
    case Decoder::kPreselects: return &Replies::DecodePreselects;
    case Decoder::kStoredPrograms: return &Replies::DecodeStoredPrograms;
    case Decoder::kAddress: return &Replies::DecodeAddress;
    case Decoder::kCommValue: return &Replies::DecodeCommValue;
    case Decoder::kLockMode: return &Replies::DecodeLockMode;
    case Decoder::kOptionalValue: return &Replies::DecodeOptionalValue;
  }
  return nullptr;  // a value outside the enumeration: no table names one
}

// In the unit rules every device other than unit A is drawn as unit B, so they suit units only;
// the comm rules tell the switch unit apart.
void Replies::RedrawAfterPoll(Redraw redrawRule, const Device& device) {
  Screens& screens = screens_;
  const bool unitA = device.position == kUnitA;
  switch (redrawRule) {
    case Redraw::kSwitchStatus:
      screens.DrawSwitchUnitStatus();
      break;
    case Redraw::kUnitStatus:
      unitA ? screens.DrawUnitAStatus() : screens.DrawUnitBStatus();
      break;
    case Redraw::kUnitPreselects:
      unitA ? screens.DrawUnitAPreselects() : screens.DrawUnitBPreselects();
      break;
    case Redraw::kCommOnCommScreen:
      // This rule draws only while the comm/util screen is up, then shares the choice by device
      // below, which itself does not look at the screen.
      if (up_.screenId() != kCommUtilScreen) break;
      [[fallthrough]];
    case Redraw::kCommByDevice:
      if (device.position == kSwitchUnit) {
        screens.DrawSwitchUnitComm();
      } else if (unitA) {
        screens.DrawUnitAComm();
      } else {
        screens.DrawUnitBComm();
      }
      break;
    case Redraw::kUnitComm:
      unitA ? screens.DrawUnitAComm() : screens.DrawUnitBComm();
      break;
    default:
      break;
  }
}

// On "?" the buffer keeps the payload of an earlier reply, so a caller must stop when this returns
// false.
bool Replies::CommonStart(std::string_view reply) {
  if (reply.find('?') != std::string_view::npos) return false;
  payloadBuffer_.AssignBytes(PositionalPayload(reply));
  return true;
}

uint32_t Replies::RefusedReplies(int device) const {
  return device >= 0 && device < kDeviceCount ? devices_.At(device).RefusedReplies() : 0;
}

// Counts and reports the refusal but does not end the decoding: the caller has to return by
// itself. Outside DecodeFor the refusal is charged to the device being polled, with an empty reply
// text.
void Replies::RefuseReply() {
  ++invalidValueReplies_;
  const int device = decodingFor_ != nullptr ? decodingFor_->position : DeviceAt(up_.pollDevice()).position;
  const uint32_t refused = devices_.At(device).CountRefusedReply();
  up_.replyRefused(device, decoding_);
  link_.Recorder().Note("refused (invalid or over-long value), " + std::to_string(refused) +
                        " from this device since start");
}

// Here last is the greatest length, not an exact one: with 4, "0A3F" and "0A" pass, "0A3F1" and
// "0a" are refused. An empty payload passes too.
bool Replies::HexPayload(int last) {
  // The payload is its line: what the equipment adds on further lines
  // before the end mark is no part of it (hexadecimal digits are never a
  // carriage return).
  const std::size_t lineEnd = payloadBuffer_.Find("\r");
  // Cut before the length test, or "0A3F\r\n" would count as 6 characters against 4. The cut stays
  // in the buffer for whatever reads it next.
  if (lineEnd != std::string_view::npos) payloadBuffer_.Truncate(lineEnd);
  const std::string_view payload = payloadBuffer_.view();
  if (payload.size() > static_cast<std::size_t>(last)) {
    RefuseReply();
    return false;
  }
  for (std::size_t i = 0; i < payload.size() && i < static_cast<std::size_t>(last); ++i) {
    const char ch = payload[i];
    if ((ch < '0' || ch > '9') && (ch < 'A' || ch > 'F')) {
      RefuseReply();
      return false;
    }
  }
  return true;
}

// Trailing blanks are allowed, leading ones are not: "2400  " passes, " 2400", "1.5" and a blank
// text do not. A failure is already counted here, which is why callers return early on an empty
// value they do not want counted.
bool Replies::DecimalValue(std::string_view value) {
  const std::size_t end = value.find_last_not_of(' ');
  const std::string_view digits = end == std::string_view::npos ? std::string_view() : value.substr(0, end + 1);
  bool valid = !digits.empty();
  for (char ch : digits) valid = valid && ch >= '0' && ch <= '9';
  if (!valid) RefuseReply();
  return valid;
}

bool Replies::PayloadReadable(int position) const {
  // Positions count from 1, so "0A3" holds 1 to 3. The lower bound is tested first because a
  // negative position would turn into a huge unsigned number in the cast.
  return position >= 1 && static_cast<std::size_t>(position) <= payloadBuffer_.size();
}

}  // namespace trv
