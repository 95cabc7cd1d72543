// The device link: the command frame, its transmission with the line
// turn-around and the reply timer, and the catalogue of poll requests.
#pragma once

#include <cstdint>

#include "core/bounded_text.h"
#include "link/line_recorder.h"
#include "platform/serial/serial_service.h"

namespace trv {

struct Console;

class Link {
 public:
  explicit Link(Console& console) : c_(console) {}

  BoundedText<148> CommandFrame;
  uint8_t LongTimeoutFlag = 0;
  uint32_t ReplyTimeoutTicks = 0;
  TimerHandle ReplyTimer = 0;
  bool ReplyTimedOut = false;
  bool RequestOutstanding = false;
  uint8_t RequestType = 0;

  // "<", the device's address text, "/" into CommandFrame.
  void StartFrame(int device);
  // Sends CommandFrame and arms the reply timer on the time-out table.
  void TransmitFrame();
  // The line turn-around of TransmitFrame (RTS up while the frame is on
  // the line), sending text; with startTimer the reply timer is armed on
  // ReplyTimeoutTicks as set by the caller. Used by terminal mode and the
  // acquisition searches.
  void SendWithTurnAround(const char* text, std::size_t length, bool startTimer);
  // Stops and releases the reply timer, if one runs.
  void StopReplyTimer();
  // Reply time-out in ticks by LongTimeoutFlag and BaudIndex.
  uint32_t ReplyTimeoutFor(int longFlag, int baudIndex) const;
  // Sends request kind n from the catalogue (the caller set RequestType).
  void SendRequest(int requestType);

  // The line's black box (TRV_LK70_LINELOG): every frame sent here and
  // every chunk the reception takes. Opened once at start, before the
  // screen is taken, so that a refusal is read on the plain terminal.
  LineRecorder Recorder;
  void OpenLineLog();
  // After the recorder's writes: tells a failure, or the end of one.
  void WatchLineLog();
  std::string LineLogNotice;  // row 30's text while its writes fail

 private:
  Console& c_;
};

}  // namespace trv
