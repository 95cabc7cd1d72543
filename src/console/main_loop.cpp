// The main loop: one pass after another until F7, each pass serving the
// line, the time base, the cursor, the keys, a complete reply, a time-out
// and the poll scheduler, in that order.
#include <cstdio>

#include "console/console.h"
#include "platform/system_log/escaped_text.h"
#include "core/main_loop_text.h"
#include "core/time_base.h"
#include "link/line_settings.h"
#include "link/request_catalogue.h"

namespace trv {

namespace {

// Keys handed to the dispatcher in one pass at most; a dispatcher that does
// not consume its key must not hold the loop.
constexpr int kMaxKeysPerPass = 256;
// Scheduler calls in a row that change state without sending, after which
// the loop waits for the next event before calling it again.
constexpr int kMaxQuietSchedulerRuns = 8;
// The loop looks at the clock at least every four seconds.
constexpr int kMostCrossingsSleptOver = 8;

constexpr const char* kNoCommunicationText = "No Communication ";
// Row and columns of each device's status text.
constexpr int kStatusTextRow = 2;
constexpr int kStatusTextColumn[kDeviceCount] = {7, 37, 63};

}  // namespace

int Core::Main() {
  int exitStatus = 0;
  if (!StartUp(exitStatus)) return exitStatus;
  PrepareMainLoop();
  RunMainLoop();
  return ExitSequence();
}

void Core::PrepareMainLoop() {
  exitRequested_ = false;
  ShowScreen(c_, kStatusScreen);
  // The operator sees the status screen now, not after the fault log has
  // been read and the start of the next second has come.
  c_.screen().Present();
  reception.Reset();
  // The line the port was opened at is the one both sides use.
  c_.link.AgreeOnLineAsSet(c_.settings.Line());
  c_.poll.InitPollState();
  // The loop starts at the start of a second. A long log must not make the
  // console miss the one it was waiting for and wait a whole second more:
  // when that start passed while the log was loading, the loop starts at
  // once, in the half second it is in.
  Clock& clock = c_.platform.clock;
  const int hundredthsBefore = clock.Now().hundredths;
  const int64_t loadStartNs = clock.MonotonicNs();
  // A move to the archive that a crash cut short is finished first, so
  // that the log loads without the records the archive holds.
  c_.faults.FinishArchiveMove();
  c_.faults.StartLoadingFaultLog();
  // The fault log's writer reporting a finished write, and its loading,
  // end a wait too.
  c_.platform.wait.AddWaitSource(&c_.faults);
  if (!StartOfSecondPassed(hundredthsBefore, clock.MonotonicNs() - loadStartNs)) WaitForStartOfSecond();
  RestartTimeBase();
  cursorPhase_ = 0;
  std::fflush(nullptr);
}

int Core::OnReceive(int /*port*/, int /*ch*/) {
  receiveNotified_ = true;
  return 0;  // let the service store the character
}

void Core::RunMainLoop() {
  while (MainLoopPass()) {
  }
}

// One pass is these steps in order, each where it applies; a step may end
// the pass (the next one starts at once) or the loop.
const Core::LoopStep Core::kMainLoopSteps[] = {
    {"the end asked for (F7, a hung-up terminal, a signal)", nullptr, &Core::TryToEnd},
    {"fault log saves and loads, the line, the side logs, idle entries", nullptr, &Core::ServeHousekeeping},
    {"bytes received, collected into the reply", &Core::BytesNotified, &Core::ReceiveBytes},
    {"the time base and the cursor's blink", nullptr, &Core::StepTimeAndCursor},
    {"keys typed", &Core::KeysMayBeWaiting, &Core::TakeTypedKeys},
    {"a complete reply, handed to its request", &Core::ReplyComplete, &Core::TakeCompleteReply},
    {"the request's time-out", &Core::ReplyOverdue, &Core::TakeOverdueRequest},
    {"the poll scheduler, then the wait for the next event when idle", nullptr, &Core::ScheduleOrWait},
};

bool Core::MainLoopPass() {
  for (const LoopStep& step : kMainLoopSteps) {
    if (step.applies != nullptr && !(this->*step.applies)()) continue;
    const PassOutcome outcome = (this->*step.run)();
    if (outcome != PassOutcome::kGoOn) return outcome == PassOutcome::kPassOver;
  }
  return true;
}

Core::PassOutcome Core::TryToEnd() {
  // A terminal that hung up, or a request to end from outside, ends the
  // program as F7 does, so the fault log is written and the port let go.
  if (EndRequested()) exitRequested_ = endForced_ = true;
  if (exitRequested_) {
    if (endForced_ || MayEndNow()) return PassOutcome::kLoopEnds;
    exitRequested_ = false;
  }
  return PassOutcome::kGoOn;
}

Core::PassOutcome Core::ServeHousekeeping() {
  c_.faults.CheckSaves();
  c_.faults.CheckLoad();
  SerialService& serial = c_.serial();
  c_.platform.wait.Pump();
  if (serial.Reconnections() != seenReconnections_) {
    seenReconnections_ = serial.Reconnections();
    RestartAfterReconnection();
  }
  c_.faults.ShowSaveFailure();
  c_.input.KeepMonitorOnlyMark();
  c_.link.Recorder().Flush();
  c_.link.WatchLineLog();
  c_.input.GiveUpIdleEntry();
  return PassOutcome::kGoOn;
}

bool Core::BytesNotified() const { return receiveNotified_; }

Core::PassOutcome Core::ReceiveBytes() {
  Link& link = c_.link;
  // The parity field re-applies the line only where its port is the PC's;
  // a command that moves the PC's line has its answer read at the line
  // it asks for.
  if (screenId_ == kTerminalScreen || link.Requests().MovesPcLine() ||
      (screenId_ == kCommUtilScreen && c_.screens.selection().SelectedField() == kCommParity &&
       FacesPcLine(c_.settings, c_.screens.selection().SelectedDevice())))
    link.TunePcLine();
  reception.Collect(c_.serial());
  receiveNotified_ = false;
  // Not a reason for another pass: the rest of this one hands a complete
  // reply on, and a partial one waits for the next byte.
  return PassOutcome::kGoOn;
}

Core::PassOutcome Core::StepTimeAndCursor() {
  StepTimeBase();
  // Cursor: a blink of one second period.
  if (halfSecondTicks_ != cursorPhase_) {
    cursorPhase_ = halfSecondTicks_;
    c_.screen().BlinkCursor((halfSecondTicks_ & 1) != 0);
  }
  return PassOutcome::kGoOn;
}

bool Core::KeysMayBeWaiting() const { return c_.platform.keysMayBeWaiting; }

Core::PassOutcome Core::TakeTypedKeys() {
  if (!c_.platform.keyboard.KeyWaiting())
    c_.platform.keysMayBeWaiting = false;  // until the next wait says otherwise
  else if (TakeKeys())
    return PassOutcome::kPassOver;
  // Else the next key waits for the poll's reply or time-out.
  return PassOutcome::kGoOn;
}

bool Core::ReplyComplete() const { return reception.Complete(); }

Core::PassOutcome Core::TakeCompleteReply() {
  Link& link = c_.link;
  if (!ReplyAnswersRequest()) {
    // No answer: the request, if any, goes on waiting and times out as
    // usual when nothing better comes. The frame's echo is over by now.
    reception.Reset();
    return PassOutcome::kPassOver;
  }
  link.StopReplyTimer();
  c_.station.ReplyTaken();
  // A reply taken answers its request: a time-out seen in the same pass
  // (a loop running late) no longer counts.
  link.ReplyTimedOut = false;
  TakeReply(link.FinishRequest());
  reception.Reset();
  return PassOutcome::kPassOver;
}

bool Core::ReplyOverdue() const { return c_.link.ReplyTimedOut; }

Core::PassOutcome Core::TakeOverdueRequest() {
  Link& link = c_.link;
  c_.station.RequestTimedOut();
  link.ReplyTimedOut = false;
  link.StopReplyTimer();
  TakeTimeOut(link.FinishRequest());
  keyboardHeld_ = false;
  return PassOutcome::kPassOver;
}

Core::PassOutcome Core::ScheduleOrWait() {
  Link& link = c_.link;
  Poll& poll = c_.poll;
  const bool wasOutstanding = link.RequestOutstanding();
  poll.PollScheduler();
  const bool sent = !wasOutstanding && link.RequestOutstanding();
  // Keys are held back only while a request is out (or, briefly, while the
  // status refresh waits to be sent): a step that sent nothing must not
  // leave them held on a screen where nothing would release them.
  if (!link.RequestOutstanding() && !poll.RefreshWaiting()) keyboardHeld_ = false;
  const bool busy = sent || (poll.LastRunActed() && poll.QuietRunsInRow() <= kMaxQuietSchedulerRuns);
  if (!busy) {
    WaitForNextEvent();
    poll.RestartQuietCount();
  }
  return PassOutcome::kGoOn;
}

void Core::WaitForNextEvent() {
  // The keyboard is watched while a poll is outstanding too: a key that
  // sends nothing is taken at once. A key held back does not wake the wait
  // again and again: the wait takes typed keys into the keyboard's queue.
  // Crossings at which nothing is due are slept over; the time base counts
  // them when the loop wakes.
  const int crossings = c_.poll.CrossingsUntilDue(kMostCrossingsSleptOver);
  c_.platform.WaitUntil(NextHalfSecondCrossingNs(c_.platform.clock, crossings));
}

bool Core::TakeKeys() {
  Keyboard& keyboard = c_.platform.keyboard;
  int taken = 0;
  // In the order typed: a key that must wait holds the keys behind it.
  while (taken < kMaxKeysPerPass && keyboard.KeyWaiting()) {
    // A command out holds them as a poll does: no frame may overlap it.
    const bool lineBusy = keyboardHeld_ || c_.link.Requests().IsCommand();
    if (lineBusy && c_.input.NextKeyWaitsForLine()) break;
    c_.input.KeyDispatcher();
    ++taken;
  }
  return taken > 0;
}

void Core::ChangeScreen(int screenId) {
  c_.link.AbandonRequest();
  screenId_ = static_cast<uint8_t>(screenId);
}

void Core::TakeReply(const RequestInFlight& request) {
  const std::string_view reply = reception.Text();
  switch (request.purpose) {
    case RequestPurpose::kCommand:
      // The command's own answer, whatever the screen or the entry shows now.
      c_.replies.AcknowledgeCommand(request, reply);
      EndEntryOf(request);
      c_.link.ClearFrame();
      break;
    case RequestPurpose::kTerminalLine:
      EndFieldEdit();
      if (screenId_ == kTerminalScreen) {
        c_.replies.TerminalBranch(reply);
      } else {
        // Terminal mode was left: the reply is not shown, but a speed or
        // parity change takes effect, the equipment has moved to it.
        c_.replies.RetuneFromTerminalReply(reply);
      }
      break;
    case RequestPurpose::kPoll:
      if (screenId_ == request.screenId && !request.abandoned) {
        c_.replies.AnswerPoll(request, reply);
      } else {
        // The screen that asked is gone: the reply is dropped, the request
        // counts as answered.
        keyboardHeld_ = false;
      }
      break;
    default:
      // Terminal mode shows a reply that came after its line's time-out.
      if (screenId_ == kTerminalScreen) c_.replies.TerminalBranch(reply);
      keyboardHeld_ = false;
      break;
  }
}

void Core::TakeTimeOut(const RequestInFlight& request) {
  if (request.purpose == RequestPurpose::kCommand) {
    c_.station.CommandUnanswered(request.command.device);
    // No answer confirmed a change of the PC's line: as far as anyone can
    // tell the equipment stays where both sides were.
    if (request.command.movesPcLine) c_.link.ReturnToAgreedLine();
    EndEntryOf(request);
    return;
  }
  // An abandoned request's silence says nothing about the screen shown
  // now: its poll cycle has started afresh, and moving it to the next
  // device's slot would skip a turn.
  if (request.purpose != RequestPurpose::kPoll || request.abandoned || !IsPollingScreen(screenId_)) return;
  const int device = DeviceOfRequest(request.requestType);
  if (device < 0) return;
  DeviceState& silent = c_.devices.At(device);
  silent.LoseCommunication();
  silent.SetIdentification(kNoCommunicationText);
  statusTextRow_ = kStatusTextRow;
  statusTextColumn_ = static_cast<int16_t>(kStatusTextColumn[device]);
  // The silent device's turn ends; the next one's begins.
  c_.poll.MoveToTurnOf(device + 1);
  WriteKeepingPosition(c_.screen(), statusTextRow_, statusTextColumn_, kNoCommunicationText,
                       c_.colours.FaultColour, c_.colours.TextColour);
}

void Core::EndEntryOf(const RequestInFlight& request) {
  // An entry opened after Esc is another one: it waits for its own answer.
  if (editActive_ && entryNumber_ == request.command.entry) EndFieldEdit();
}

int Core::ExitSequence() {
  c_.serial().Close();
  c_.platform.timers.Clear();
  c_.link.ReplyTimer = 0;
  c_.screen().SetVideoMode(-1);
  // The last chance for records a failed save kept in memory: if it fails
  // too, the operator's terminal (now restored) is told why.
  int status = 0;
  if (!settingsSaveFailure_.empty()) {
    StoreLineSettings();
    if (!settingsSaveFailure_.empty()) {
      std::fprintf(stderr, "ERROR: %s\n", EscapedText(settingsSaveFailure_).c_str());
      status = 1;
    }
  }
  // The side logs' lost writes, with the reason of the last loss.
  if (const std::size_t dropped = c_.terminal.SessionLog().Dropped())
    std::fprintf(stderr, "TRV_LK70_TERMLOG: %zu writes were lost: %s\n", dropped,
                 ErrorText(c_.terminal.SessionLog().LastFailure()).c_str());
  c_.link.Recorder().FlushNow();
  if (const std::size_t dropped = c_.link.Recorder().DroppedWrites())
    std::fprintf(stderr, "TRV_LK70_LINELOG: %zu writes were lost: %s\n", dropped,
                 ErrorText(c_.link.Recorder().File().LastFailure()).c_str());
  if (c_.terminal.MacroDefinitionsUnsaved()) c_.terminal.SaveKeyMacros();  // a last try
  if (c_.terminal.MacroDefinitionsUnsaved()) {
    std::fprintf(stderr, "ERROR: %s (the key macros of this session are lost)\n",
                 EscapedText(c_.terminal.MacroFileFailure()).c_str());
    status = 1;
  }
  c_.faults.SaveFaultLogAtExit();
  c_.platform.wait.RemoveWaitSource(&c_.faults);
  if (c_.faults.SaveFailing()) {
    std::fprintf(stderr, "ERROR: %s\n", EscapedText(c_.faults.SaveFailure()).c_str());
    // The records themselves, where a service's journal keeps them: one
    // line each, as the file would hold them.
    if (const std::size_t unsaved = c_.faults.UnsavedRecords()) {
      std::fprintf(stderr, "ERROR: %zu fault records are not in trv_lk.flt; they follow, one per line:\n",
                   unsaved);
      // A record's texts may come from a hand-edited file: each line
      // escaped, its tabs kept as the file has them.
      const std::string lines = c_.faults.UnsavedRecordLines();
      for (std::size_t start = 0, end; (end = lines.find('\n', start)) != std::string::npos; start = end + 1)
        std::fprintf(stderr, "%s\n", EscapedText(std::string_view(lines).substr(start, end - start), true).c_str());
    }
    status = 1;
  }
  return status;
}

bool Core::MayEndNow() { return c_.faults.MayEndNow(c_.platform.clock.MonotonicNs()); }

void Core::EndFieldEdit() {
  editActive_ = false;
  c_.devices.ReleaseEditHolds();
}

}  // namespace trv
