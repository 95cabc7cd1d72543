// The command frame and its transmission over the half-duplex line: the
// address at the head of the frame, the line turn-around, and the reply timer.
#include "link/link.h"

#include <algorithm>

#include "core/console.h"
#include "link/line_settings.h"
#include "link/request_catalogue.h"

namespace trv {

namespace {

// Bits per character on the line (start, 7 data + parity or 8 data, 2 stop).
constexpr int64_t kBitsPerCharacter = 11;
// The slowest rate the console uses. The wait for the end of a frame is
// bounded by twice the frame's time at this rate plus a margin, so a port
// that never reports the frame sent cannot hold the program for ever, while
// no frame at any rate in use is cut short.
constexpr int64_t kSlowestSpeed = 300;
constexpr int64_t kTransmitMarginNs = 1'000'000'000;
// Real ports do not wake a wait when the last bit has gone; check this often.
constexpr int64_t kTransmitCheckNs = 2'000'000;

bool IsAddressEdit(Console& c) {
  return c.core.EditActive() && c.core.ScreenId() == kCommUtilScreen &&
         c.screens.selection().SelectedField() == kCommAddress;
}

}  // namespace

void Link::StartFrame(int device) {
  Screens& screens = c_.screens;
  const bool addressEdit = IsAddressEdit(c_);
  const int selected = screens.selection().SelectedDevice();
  std::string_view address;
  switch (device) {
    case kSwitchUnit:
      address = addressEdit && selected == kSwitchUnit ? screens.selection().ValueBeforeEdit().view()
                                                       : screens.CommUtil(kSwitchUnit, kCommAddress).value.view();
      break;
    case kUnitA:
      if (c_.settings.Redundant == 1 && addressEdit && selected == kUnitA)
        address = screens.CommUtil(kSwitchUnit, kCommAddress).value.view();  // the switch carries it
      else if (c_.settings.Redundant != 1 && addressEdit)
        address = screens.selection().ValueBeforeEdit().view();  // the terminal's old address
      else
        address = screens.CommUtil(kUnitA, kCommAddress).value.view();
      break;
    default:
      address = addressEdit && selected == kUnitB ? screens.CommUtil(kSwitchUnit, kCommAddress).value.view()
                                                  : screens.CommUtil(kUnitB, kCommAddress).value.view();
      break;
  }
  CommandFrame.Assign("<");
  CommandFrame.Append(address);
  CommandFrame.Append("/");
}

uint32_t Link::ReplyTimeoutFor(int longFlag, int baudIndex) const {
  const bool slowGroup = baudIndex == 4 || baudIndex == 5 || baudIndex == 6;
  if (longFlag == 1) return slowGroup ? 126 : 72;
  return slowGroup ? 72 : 36;
}

void Link::TransmitFrame() {
  // A timer still running from an earlier frame counts the same variable
  // and would fire into this one.
  StopReplyTimer();
  ReplyTimeoutTicks = ReplyTimeoutFor(LongTimeoutFlag, c_.settings.BaudIndex);
  SendWithTurnAround(CommandFrame.c_str(), CommandFrame.size(), true);
}

void Link::SendWithTurnAround(const char* text, std::size_t length, bool startTimer) {
  SerialService& serial = c_.serial();
  Clock& clock = c_.platform.clock;
  c_.station.FrameSent();
  if (startTimer) {
    StopReplyTimer();
    ReplyTimedOut = false;  // a time-out belongs to the frame it was armed for
  }
  // Nothing received before this frame can answer it: the tail of a late
  // reply, junk, bytes that came during a wait. From here on reception
  // stays on: the answer may begin before the frame is known to have left
  // (core/reception.h drops the frame's own echo instead).
  serial.EmptyReceiveBuffer();
  c_.core.reception.StartFor(std::string_view(text != nullptr ? text : "", text != nullptr ? length : 0));
  serial.Transmission(false);
  serial.EmptyTransmitBuffer();
  serial.WriteBlock(text, length);
  // Queued: from here the request is in flight until its reply or time-out.
  // A frame without a reply timer is a search's, which waits for its own answer.
  if (startTimer) Requests.Queued(std::string_view(text != nullptr ? text : "", text != nullptr ? length : 0), AgreedLine);
  Recorder.FrameSent(std::string_view(text != nullptr ? text : "", text != nullptr ? length : 0));
  serial.SetRts(true);
  serial.Transmission(true);

  // Wait until the frame has left the line, blocking between checks.
  const int64_t start = clock.MonotonicNs();
  const int64_t frameAtSlowestNs =
      static_cast<int64_t>(length) * kBitsPerCharacter * 1'000'000'000LL / kSlowestSpeed;
  const int64_t giveUpAt = start + 2 * frameAtSlowestNs + kTransmitMarginNs;
  while (!serial.TransmitDone()) {
    const int64_t now = clock.MonotonicNs();
    if (now >= giveUpAt) break;  // go on as if sent
    if (c_.core.EndRequested()) break;  // Ctrl+C or a closed terminal: the main loop ends
    c_.platform.wait.WaitForEvent(std::min(giveUpAt, now + kTransmitCheckNs), -1);
  }

  if (startTimer) {
    ReplyTimer = c_.platform.timers.Start(&ReplyTimeoutTicks, [this]() {
      ReplyTimedOut = true;
      return 1;
    });
  }
  serial.SetRts(false);
}

void Link::StopReplyTimer() {
  if (ReplyTimer != 0) {
    c_.platform.timers.Stop(ReplyTimer);
    ReplyTimer = 0;
  }
}

void Link::SendRequest(int requestType) {
  const std::optional<RequestInfo> request = FindRequest(requestType);
  if (!request) return;  // not a request the console sends
  Requests.ExpectPoll(requestType, request->device, c_.core.ReplyScreenId());
  StartFrame(request->device);
  CommandFrame.Append(request->word);
  CommandFrame.Append("_\r");
  LongTimeoutFlag = request->longFlag;
  TransmitFrame();
  c_.station.RequestSent(request->device);
}

PcLineSettings Link::SettingsLine() const {
  PcLineSettings line;
  line.baudIndex = c_.settings.BaudIndex;
  line.baudText = c_.settings.BaudText;
  line.parityIndex = c_.settings.ParityIndex;
  return line;
}

void Link::TunePcLine() {
  // Terminal mode sets the program's settings as its lines go out and
  // retunes with each burst, as the operator's raw commands expect.
  const bool followSettings = Requests.MovesPcLine() || c_.core.ScreenId() == kTerminalScreen;
  const PcLineSettings line = followSettings ? SettingsLine() : AgreedLine;
  uint32_t speed = SpeedOfText(line.baudText.c_str());
  if (speed == 0) speed = SpeedOfText(BaudTextOf(line.baudIndex));
  SetLineFor(c_, speed, line.parityIndex);
}

void Link::AgreeOnLine(const PcLineSettings& line) {
  Settings& settings = c_.settings;
  settings.BaudIndex = line.baudIndex;
  settings.BaudText = line.baudText;
  settings.ParityIndex = line.parityIndex;
  AgreedLine = line;
  uint32_t speed = SpeedOfText(line.baudText.c_str());
  if (speed == 0) speed = SpeedOfText(BaudTextOf(line.baudIndex));
  SetLineFor(c_, speed, line.parityIndex);
  // Set once more on its own: a port whose line change resets the parity
  // (as the original serial kit's did) keeps the one asked for.
  c_.serial().SetParity(ParityCodeOf(line.parityIndex));
}

void Link::ReturnToAgreedLine() {
  if (SettingsLine() == AgreedLine) return;
  AgreeOnLine(AgreedLine);
}

}  // namespace trv
