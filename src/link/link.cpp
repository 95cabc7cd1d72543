// The command frame and its transmission over the half-duplex line: the
// address at the head of the frame, the line turn-around, and the reply timer.
#include "link/link.h"

#include <algorithm>

#include "core/reception.h"
#include "core/settings.h"
#include "link/line_settings.h"
#include "link/request_catalogue.h"
#include "platform/platform.h"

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

}  // namespace

void Link::StartFrame(int device) {
  commandFrame_.Assign("<");
  commandFrame_.Append(hooks_.frameAddress(device));
  commandFrame_.Append("/");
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
  ReplyTimeoutTicks = ReplyTimeoutFor(longTimeoutFlag_, settings_.BaudIndex());
  SendWithTurnAround(commandFrame_.c_str(), commandFrame_.size(), true);
}

void Link::SendWithTurnAround(const char* text, std::size_t length, bool startTimer) {
  SerialService& serial = platform_.serial;
  Clock& clock = platform_.clock;
  hooks_.frameSent();
  if (startTimer) {
    StopReplyTimer();
    ReplyTimedOut = false;  // a time-out belongs to the frame it was armed for
  }
  // Nothing received before this frame can answer it: the tail of a late
  // reply, junk, bytes that came during a wait. From here on reception
  // stays on: the answer may begin before the frame is known to have left
  // (core/reception.h drops the frame's own echo instead).
  serial.EmptyReceiveBuffer();
  reception_.StartFor(std::string_view(text != nullptr ? text : "", text != nullptr ? length : 0));
  serial.Transmission(false);
  serial.EmptyTransmitBuffer();
  serial.WriteBlock(text, length);
  // Queued: from here the request is in flight until its reply or time-out.
  // A frame without a reply timer is a search's, which waits for its own answer.
  if (startTimer)
    requests_.Queued(std::string_view(text != nullptr ? text : "", text != nullptr ? length : 0), agreedLine_);
  recorder_.FrameSent(std::string_view(text != nullptr ? text : "", text != nullptr ? length : 0));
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
    if (hooks_.endRequested()) break;  // Ctrl+C or a closed terminal: the main loop ends
    platform_.wait.WaitForEvent(std::min(giveUpAt, now + kTransmitCheckNs), -1);
  }

  if (startTimer) {
    ReplyTimer = platform_.timers.Start(&ReplyTimeoutTicks, [this]() {
      ReplyTimedOut = true;
      return 1;
    });
  }
  serial.SetRts(false);
}

void Link::StopReplyTimer() {
  if (ReplyTimer != 0) {
    platform_.timers.Stop(ReplyTimer);
    ReplyTimer = 0;
  }
}

void Link::SendRequest(int requestType) {
  requestType_ = static_cast<uint8_t>(requestType);
  const std::optional<RequestInfo> request = FindRequest(requestType);
  if (!request) return;  // not a request the console sends
  requests_.ExpectPoll(requestType, request->device, hooks_.replyScreenId());
  StartFrame(request->device);
  commandFrame_.Append(request->word);
  commandFrame_.Append("_\r");
  longTimeoutFlag_ = request->longFlag;
  TransmitFrame();
  hooks_.requestSent(request->device);
}

PcLineSettings Link::SettingsLine() const { return settings_.Line(); }

void Link::AskForParity(int parityIndex) {
  PcLineSettings line = SettingsLine();
  line.parityIndex = static_cast<uint8_t>(parityIndex);
  settings_.TakeLine(line);
}

void Link::AskForBaudIndex(int baudIndex) {
  // The speed text stays: the port runs at it, the index times the replies.
  PcLineSettings line = SettingsLine();
  line.baudIndex = static_cast<uint8_t>(baudIndex);
  settings_.TakeLine(line);
}

void Link::TunePcLine() {
  // Terminal mode sets the program's settings as its lines go out and
  // retunes with each burst, as the operator's raw commands expect.
  const bool followSettings = requests_.MovesPcLine() || hooks_.terminalShown();
  const PcLineSettings line = followSettings ? SettingsLine() : agreedLine_;
  uint32_t speed = SpeedOfText(line.baudText.c_str());
  if (speed == 0) speed = SpeedOfText(BaudTextOf(line.baudIndex));
  SetLine(speed, line.parityIndex);
}

void Link::AgreeOnLine(const PcLineSettings& line) {
  AgreeOnLineAsSet(line);
  uint32_t speed = SpeedOfText(line.baudText.c_str());
  if (speed == 0) speed = SpeedOfText(BaudTextOf(line.baudIndex));
  SetLine(speed, line.parityIndex);
  // Set once more on its own: a port whose line change resets the parity
  // (as the original serial kit's did) keeps the one asked for.
  platform_.serial.SetParity(ParityCodeOf(line.parityIndex));
}

void Link::ReturnToAgreedLine() {
  if (SettingsLine() == agreedLine_) return;
  AgreeOnLine(agreedLine_);
}

void Link::AgreeOnLineAsSet(const PcLineSettings& line) {
  settings_.TakeLine(line);
  agreedLine_ = line;
}

void Link::SetLine(uint32_t speed, int parityIndex) {
  platform_.serial.SetLine(speed, ParityCodeOf(parityIndex), DataBitsOf(parityIndex), 2);
  RegisterReceiveCallback();
}

void Link::ApplySettingsLine() { SetLine(SpeedOfText(settings_.BaudText().c_str()), settings_.ParityIndex()); }

void Link::RegisterReceiveCallback() { platform_.serial.RegisterReceiveCallback(hooks_.receive); }

}  // namespace trv
