// The device link: the command frame, its transmission with the line
// turn-around and the reply timer, and the catalogue of poll requests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "core/bounded_text.h"
#include "link/line_recorder.h"
#include "link/link_hooks.h"
#include "link/request_in_flight.h"
#include "platform/serial/serial_service.h"
#include "platform/time/tick_timers.h"

namespace trv {

struct Platform;
class Reception;
class Settings;

class Link {
 public:
  // reception: where the answers to the frames sent here are collected.
  Link(Platform& platform, Settings& settings, Reception& reception, LinkHooks hooks)
      : platform_(platform), settings_(settings), reception_(reception), hooks_(std::move(hooks)) {}

  // The frame being built or last sent (the answer line of the start's
  // questions too).
  const BoundedText<148>& CommandFrame() const { return commandFrame_; }
  void NewFrame(std::string_view text) { commandFrame_ = text; }
  void AppendToFrame(std::string_view text) { commandFrame_.Append(text); }
  void AppendToFrame(char ch) { commandFrame_.Append(ch); }
  // The last character typed into an answer line is taken back.
  void DropLastFrameCharacter() {
    if (!commandFrame_.empty()) commandFrame_.Truncate(commandFrame_.size() - 1);
  }
  void ClearFrame() { commandFrame_.Clear(); }
  // Whether the reply to the next frame may take long (TransmitFrame's
  // time-out); a poll's comes from its catalogue row.
  uint8_t LongTimeoutFlag() const { return longTimeoutFlag_; }
  void ExpectLongReply(bool longReply) { longTimeoutFlag_ = longReply ? 1 : 0; }
  // The reply timer: the ticks it counts down, its handle, whether it ran out.
  uint32_t ReplyTimeoutTicks = 0;
  TimerHandle ReplyTimer = 0;
  bool ReplyTimedOut = false;

  // ---- The request on the line (link/request_in_flight.h) ----
  const RequestLedger& Requests() const { return requests_; }
  bool RequestOutstanding() const { return requests_.Outstanding(); }
  // What the next frame sent is for (a poll's is said by SendRequest).
  void ExpectCommand(const CommandTarget& target, int screenId) { requests_.ExpectCommand(target, screenId); }
  void ExpectTerminalLine(int screenId) { requests_.ExpectTerminalLine(screenId); }
  void ExpectSearch() { requests_.ExpectSearch(); }
  // The screen or state the request served is gone (RequestLedger::Abandon).
  void AbandonRequest() { requests_.Abandon(); }
  // Its reply was taken or it timed out: handed back once.
  RequestInFlight FinishRequest() { return requests_.Finish(); }
  // The kind of the last poll request sent, or of the poll whose answer is
  // being decoded (what PollBranch decodes a reply as).
  uint8_t RequestType() const { return requestType_; }
  void NotePollAnswered(int requestType) { requestType_ = static_cast<uint8_t>(requestType); }

  // ---- The PC's own line ----
  // The settings both sides use: what the PC's port is set to whenever no
  // command that moves it is in flight. A Parity step changes ParityIndex
  // at once, but the line follows only once its command has left.
  const PcLineSettings& AgreedLine() const { return agreedLine_; }
  // The program's settings now (BaudIndex, BaudText, ParityIndex).
  PcLineSettings SettingsLine() const;
  // The program's settings ask for another parity or speed index ahead of
  // the agreed line: an entry's Parity step on the PC's port, terminal
  // mode's lines as they go out. The port follows them only as TunePcLine
  // decides; ReturnToAgreedLine takes them back.
  void AskForParity(int parityIndex);
  void AskForBaudIndex(int baudIndex);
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
  // Both sides use line and the port is at it already (opened at the
  // settings at start, left there by a search that found the device).
  void AgreeOnLineAsSet(const PcLineSettings& line);
  // Sets the port to speed with the parity of parityIndex and 2 stop bits,
  // and registers the reception's callback again.
  void SetLine(uint32_t speed, int parityIndex);
  // SetLine with BaudText and ParityIndex (the start).
  void ApplySettingsLine();
  // The reception's callback, as after a line change.
  void RegisterReceiveCallback();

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
  // The next SendWithTurnAround that starts the reply timer gives the
  // answer ticks, and no time-out of an earlier request stands.
  void ExpectReplyWithin(uint32_t ticks) {
    ReplyTimeoutTicks = ticks;
    ReplyTimedOut = false;
  }
  // Reply time-out in ticks by LongTimeoutFlag and BaudIndex.
  uint32_t ReplyTimeoutFor(int longFlag, int baudIndex) const;
  // Sends request kind n from the catalogue; RequestType becomes n.
  void SendRequest(int requestType);

  // The line's black box (TRV_LK70_LINELOG): every frame sent here and
  // every chunk the reception takes. Opened once at start, before the
  // screen is taken, so that a refusal is read on the plain terminal.
  LineRecorder& Recorder() { return recorder_; }
  void OpenLineLog();
  // After the recorder's writes: tells a failure, or the end of one.
  void WatchLineLog();
  const std::string& LineLogNotice() const { return lineLogNotice_; }  // row 30's text while its writes fail

 private:
  Platform& platform_;
  Settings& settings_;
  Reception& reception_;
  LinkHooks hooks_;
  BoundedText<148> commandFrame_;
  uint8_t longTimeoutFlag_ = 0;
  RequestLedger requests_;
  uint8_t requestType_ = 0;
  PcLineSettings agreedLine_;
  LineRecorder recorder_;
  std::string lineLogNotice_;
};

}  // namespace trv
