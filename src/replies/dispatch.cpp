// The reply dispatcher: the choice of branch, and the poll branch with its
// routing of each reply by request type to a decoder and a redraw.
#include <cstddef>

#include "core/console.h"
#include "replies/reply_text.h"

namespace trv {

namespace {

// Which column is drawn again after a poll reply was decoded.
enum Redraw : int8_t {
  kNoRedraw,
  kSwitchStatus,         // the switch unit's status column
  kUnitStatus,           // unit A's when PollDevice is 1, else unit B's
  kUnitPreselects,       // likewise on the pre-select screen
  kCommByDevice,         // comm/util column of PollDevice (0, 1, any other 2)
  kCommOnCommScreen,     // as kCommByDevice, but only while the comm/util screen shows
  kUnitComm,             // unit A's comm/util column when PollDevice is 1, else unit B's
};

struct Route {
  uint8_t requestType;
  void (Replies::*decode)();
  Redraw redraw;
  int8_t commField;  // the comm/util field the reply fills, -1 for none
};

constexpr Route kRoutes[] = {
    {1, &Replies::DecodeSwitchIdentification, kNoRedraw, -1},
    {2, &Replies::DecodeSwitchOperatingStatus, kSwitchStatus, -1},
    {3, &Replies::DecodeSwitchMaintenanceStatus, kSwitchStatus, -1},
    {4, &Replies::DecodeSwitchFaultStatus, kSwitchStatus, -1},
    {5, &Replies::DecodeUnitIdentification, kNoRedraw, -1},
    {9, &Replies::DecodeUnitIdentification, kNoRedraw, -1},
    {6, &Replies::DecodeUnitOperatingStatus, kUnitStatus, -1},
    {10, &Replies::DecodeUnitOperatingStatus, kUnitStatus, -1},
    {7, &Replies::DecodeUnitMaintenanceStatus, kUnitStatus, -1},
    {11, &Replies::DecodeUnitMaintenanceStatus, kUnitStatus, -1},
    {8, &Replies::DecodeUnitFaultStatus, kUnitStatus, -1},
    {12, &Replies::DecodeUnitFaultStatus, kUnitStatus, -1},
    {21, &Replies::DecodePreselects, kUnitPreselects, -1},
    {22, &Replies::DecodePreselects, kUnitPreselects, -1},
    {31, &Replies::DecodeAddress, kCommByDevice, 0},
    {35, &Replies::DecodeAddress, kCommByDevice, 0},
    {41, &Replies::DecodeAddress, kCommByDevice, 0},
    {32, &Replies::DecodeCommValue, kCommByDevice, 1},
    {36, &Replies::DecodeCommValue, kCommByDevice, 1},
    {42, &Replies::DecodeCommValue, kCommByDevice, 1},
    {33, &Replies::DecodeCommValue, kCommByDevice, 2},
    {37, &Replies::DecodeCommValue, kCommByDevice, 2},
    {43, &Replies::DecodeCommValue, kCommByDevice, 2},
    {34, &Replies::DecodeLockMode, kCommOnCommScreen, 4},
    {38, &Replies::DecodeLockMode, kCommOnCommScreen, 4},
    {44, &Replies::DecodeLockMode, kCommOnCommScreen, 4},
    {39, &Replies::DecodeCommValue, kUnitComm, 5},
    {45, &Replies::DecodeCommValue, kUnitComm, 5},
    {60, &Replies::DecodeCommValue, kUnitComm, 10},
    {61, &Replies::DecodeCommValue, kUnitComm, 10},
    {80, &Replies::DecodeOptionalValue, kUnitComm, 6},
    {81, &Replies::DecodeOptionalValue, kUnitComm, 6},
    {40, &Replies::DecodeOptionalValue, kUnitComm, 7},
    {46, &Replies::DecodeOptionalValue, kUnitComm, 7},
    {70, &Replies::DecodeOptionalValue, kUnitComm, 8},
    {71, &Replies::DecodeOptionalValue, kUnitComm, 8},
    {50, &Replies::DecodeStoredPrograms, kNoRedraw, -1},
    {51, &Replies::DecodeStoredPrograms, kNoRedraw, -1},
};

const Route* RouteOf(int requestType) {
  for (const Route& route : kRoutes)
    if (route.requestType == requestType) return &route;
  return nullptr;
}

}  // namespace

void Replies::DispatchReply() {
  Core& core = c_.core;
  if (core.ScreenId == kTerminalScreen) {
    TerminalBranch();
  } else if (core.EditActive) {
    AcknowledgementBranch();
    c_.link.CommandFrame.Clear();
    core.ResponseBuffer.Clear();
    core.ResponseWritePos = 0;
  } else {
    PollBranch();
  }
}

void Replies::PollBranch() {
  Core& core = c_.core;
  c_.link.CommandFrame.AssignBytes(core.ResponseBuffer.view());
  if (const Route* route = RouteOf(c_.link.RequestType)) {
    (this->*(route->decode))();
    RedrawAfterPoll(route->redraw);
  }
  core.KeyboardHeld = false;
  c_.link.CommandFrame.Clear();
  core.ResponseBuffer.Clear();
  core.ResponseWritePos = 0;
}

void Replies::RedrawAfterPoll(int redrawRule) {
  Screens& screens = c_.screens;
  const bool unitA = c_.poll.PollDevice == kUnitA;
  switch (redrawRule) {
    case kSwitchStatus:
      screens.DrawSwitchUnitStatus();
      break;
    case kUnitStatus:
      unitA ? screens.DrawUnitAStatus() : screens.DrawUnitBStatus();
      break;
    case kUnitPreselects:
      unitA ? screens.DrawUnitAPreselects() : screens.DrawUnitBPreselects();
      break;
    case kCommOnCommScreen:
      if (c_.core.ScreenId != kCommUtilScreen) break;
      [[fallthrough]];
    case kCommByDevice:
      if (c_.poll.PollDevice == kSwitchUnit) screens.DrawSwitchUnitComm();
      else if (unitA) screens.DrawUnitAComm();
      else screens.DrawUnitBComm();
      break;
    case kUnitComm:
      unitA ? screens.DrawUnitAComm() : screens.DrawUnitBComm();
      break;
    default:
      break;
  }
}

int Replies::CommFieldOfRequest() const {
  const Route* route = RouteOf(c_.link.RequestType);
  return route ? route->commField : -1;
}

int Replies::UnitDevice() const { return c_.poll.PollDevice == kUnitA ? kUnitA : kUnitB; }

int Replies::CommDevice() const {
  const int device = c_.poll.PollDevice;
  return device == kSwitchUnit || device == kUnitA ? device : kUnitB;
}

std::string_view Replies::ReplyText() const {
  const auto& frame = c_.link.CommandFrame;
  const auto& response = c_.core.ResponseBuffer;
  // A reply longer than CommandFrame was cut when it was copied; the full
  // text is still in ResponseBuffer until the branch ends.
  if (frame.size() == frame.Limit() && response.size() > frame.size() && response.StartsWith(frame.view()))
    return response.view();
  return frame.view();
}

bool Replies::CommonStart() {
  const std::string_view reply = ReplyText();
  if (reply.find('?') != std::string_view::npos) return false;
  PayloadBuffer.AssignBytes(PositionalPayload(reply));
  return true;
}

bool Replies::PayloadReadable(int position) const {
  return position >= 1 && static_cast<std::size_t>(position) <= PayloadBuffer.size();
}

}  // namespace trv
