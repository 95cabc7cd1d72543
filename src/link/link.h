// The device link: the command frame, its transmission with the line
// turn-around and the reply timer, and the catalogue of poll requests.
#pragma once

#include <cstdint>

#include "core/bounded_text.h"
#include "link/line_recorder.h"
#include "link/request_in_flight.h"
#include "platform/serial/serial_service.h"
#include "platform/time/tick_timers.h"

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
  // The request on the line (link/request_in_flight.h); RequestOutstanding
  // reads whether there is one.
  RequestLedger Requests;
  const bool& RequestOutstanding = Requests.Outstanding();
  // The kind of the last poll request, set by the scheduler before it sends.
  uint8_t RequestType = 0;

  // ---- The PC's own line ----
  // The settings both sides use: what the PC's port is set to whenever no
  // command that moves it is in flight. A Parity step changes ParityIndex
  // at once, but the line follows only once its command has left.
  PcLineSettings AgreedLine;
  // The program's settings now (BaudIndex, BaudText, ParityIndex).
  PcLineSettings SettingsLine() const;
  // Every setting of the PC's port goes through here: the agreed settings,
  // or, while a command that moves the PC's line is in flight, the
  // settings it asks for (its answer may come at them; the main loop tunes
  // the line before each burst is read).
  void TunePcLine();
  // Both sides now use line (an acknowledged speed or parity, a terminal
  // retune, a found search, the start): the settings follow and the port
  // is set.
  void AgreeOnLine(const PcLineSettings& line);
  // A change of the PC's line that was never sent, or that no answer
  // confirmed: the settings and the port go back to the agreed ones.
  void ReturnToAgreedLine();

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
