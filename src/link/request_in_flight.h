// The one request on the line: what was sent, to which device, for which
// poll or field, at which line settings, and what its reply will be used
// for. It is made when its frame is queued and ended only by its reply or
// its time-out; the reply is decoded by it, never by what the screen or an
// entry shows when the reply arrives (the operator may have pressed Esc,
// changed screens or begun another entry meanwhile).
#pragma once

#include <cstdint>
#include <string_view>

#include "core/bounded_text.h"
#include "core/settings.h"
#include "devices/device_field.h"

namespace trv {

// What the reply of a request is used for.
enum class RequestPurpose : uint8_t {
  kNone,
  kPoll,          // a poll of the scheduler: decoded into its device's fields
  kCommand,       // an edited field's command: acknowledged into that field
  kTerminalLine,  // a raw line of terminal mode: echoed
  kSearch,        // a frame of a communication search (which waits for its own answer)
};

// The field a command changes.
struct CommandTarget {
  uint8_t screenId = 0;
  uint8_t device = 0;  // 0, 1, 2
  uint8_t field = 0;
  FieldValue valueBefore;  // the field's text when the entry opened
  // The entry that sent it (Core::EntryNumber): an entry opened after Esc
  // is another one and is not ended by this command's answer.
  uint32_t entry = 0;
  // A speed or parity command to the device the PC's line ends at: its
  // acknowledgement moves the PC's line, its silence or refusal leaves the
  // PC where both sides were.
  bool movesPcLine = false;
};

struct RequestInFlight {
  RequestPurpose purpose = RequestPurpose::kNone;
  BoundedText<149> frame;   // as queued
  uint8_t device = 0;       // the device whose fields the reply fills
  uint8_t requestType = 0;  // a poll's kind (link/request_catalogue.h)
  uint8_t screenId = 0;     // the screen shown when it was queued
  CommandTarget command;    // a command's field
  PcLineSettings lineAtSend;  // the settings both sides used when it left
  // The screen or the state it served is gone (a poll whose screen was
  // left, or whose device's entry began): its reply is dropped and its
  // time-out only frees the line.
  bool abandoned = false;
};

class RequestLedger {
 public:
  // What the next frame queued is for; the frame itself comes with Queued.
  void ExpectPoll(int requestType, int device, int screenId);
  void ExpectCommand(const CommandTarget& target, int screenId);
  void ExpectTerminalLine(int screenId);
  void ExpectSearch();
  // The frame has been queued at these settings: the request is in flight.
  void Queued(std::string_view frame, const PcLineSettings& line);

  bool InFlight() const { return current_.purpose != RequestPurpose::kNone; }
  bool IsCommand() const { return current_.purpose == RequestPurpose::kCommand; }
  bool IsPoll() const { return current_.purpose == RequestPurpose::kPoll; }
  bool IsTerminalLine() const { return current_.purpose == RequestPurpose::kTerminalLine; }
  const RequestInFlight& Current() const { return current_; }
  // A command in flight whose acknowledgement moves the PC's own line.
  bool MovesPcLine() const { return IsCommand() && current_.command.movesPcLine; }

  // The screen or the state the request served is gone. A command is never
  // abandoned: its acknowledgement decides what the equipment now holds.
  void Abandon();
  bool Abandoned() const { return InFlight() && current_.abandoned; }
  // The request ends (its reply was taken, or it timed out): it is handed
  // back once, and nothing is in flight any more.
  RequestInFlight Finish();

  // Flag read by the rest of the program: a request is in flight.
  const bool& Outstanding() const { return outstanding_; }

 private:
  RequestInFlight next_;
  RequestInFlight current_;
  bool outstanding_ = false;
};

}  // namespace trv
