// Application core: start-up, settings, the main loop with its half-second
// time base, reply collection and time-outs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/bounded_text.h"
#include "core/reception.h"
#include "core/settings.h"

namespace trv {

struct Console;
struct RequestInFlight;

class Core {
 public:
  explicit Core(Console& console) : c_(console) {}
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  // ---- The screen shown ----
  uint8_t ScreenId() const { return screenId_; }
  // Every screen is entered here: a poll still out no longer serves what
  // is shown (its reply is dropped, its time-out only frees the line); a
  // command still out is acknowledged all the same.
  void ChangeScreen(int screenId);
  // The screen the request about to go out serves: its reply is shown
  // there, or dropped once another is shown.
  uint8_t ReplyScreenId() const { return replyScreenId_; }
  void SendForScreen(int screenId) { replyScreenId_ = static_cast<uint8_t>(screenId); }
  void SendForScreenShown() { replyScreenId_ = screenId_; }
  // The PC's screen in pixels, as the video mode set at start-up has it.
  int16_t ScreenWidth() const { return screenWidth_; }
  int16_t ScreenHeight() const { return screenHeight_; }

  // ---- The reply being received (core/reception.h) ----
  Reception reception;
  // Bytes arrived since the last look: collected into the reply now.
  void CollectIfNotified(SerialService& serial) {
    if (!receiveNotified_) return;
    reception.Collect(serial);
    receiveNotified_ = false;
  }

  // ---- Time base ----
  // Half-seconds counted since the poll cycle's start; wraps from 127 to -128.
  int8_t HalfSecondTicks() const { return halfSecondTicks_; }
  // The poll cycle moved to another turn: the count goes on from there.
  void MoveTimeBaseTo(int ticks) { halfSecondTicks_ = static_cast<int8_t>(ticks); }

  // ---- Keys ----
  // Keys that send wait while a request is out.
  bool KeyboardHeld() const { return keyboardHeld_; }
  void HoldKeys() { keyboardHeld_ = true; }
  void ReleaseKeys() { keyboardHeld_ = false; }

  // ---- An entry's life ----
  // An entry (a field edited, a terminal-mode choice) is open: screen
  // changes wait, polls pause.
  bool EditActive() const { return editActive_; }
  // A field's entry begins or goes on; true when it began now (a new
  // entry number: the command it sends belongs to it).
  bool BeginEntry() {
    const bool began = !editActive_;
    if (began) ++entryNumber_;
    editActive_ = true;
    return began;
  }
  // An entry that sends no command of its own (a terminal-mode choice).
  void OpenEntry() { editActive_ = true; }
  // The entry is over, its device holds aside (EndFieldEdit ends both).
  void CloseEntry() { editActive_ = false; }
  // Counts the entries opened, so that a command's answer ends the entry
  // that sent it and not one opened after Esc.
  uint32_t EntryNumber() const { return entryNumber_; }
  // The entry that sent the command is the one still open.
  bool EntryStillOpen(uint32_t entry) const { return editActive_ && entryNumber_ == entry; }

  // ---- The end ----
  bool ExitRequested() const { return exitRequested_; }
  // F7: the loop ends at its next pass (unless records are not on disk).
  void RequestExit() { exitRequested_ = true; }

  // ---- The row-2 status text last written for a silent device ----
  int16_t StatusTextRow() const { return statusTextRow_; }
  int16_t StatusTextColumn() const { return statusTextColumn_; }

  // ---- The whole program ----
  // Start-up, main loop and exit sequence; returns the exit status.
  // A FatalError propagates as FatalErrorExit.
  int Main();

  // ---- Start-up (steps 1 to 11) ----
  // Returns false when the program must end; exitStatus then holds the status.
  bool StartUp(int& exitStatus);
  // The operator's terminal has gone or asked the program to end.
  bool EndRequested();
  void ChooseColourRoles();
  void FillCommFieldsFromSettings();
  void ShowBanner();

  // ---- Settings file and set-up dialogue ----
  void ReadSettings();
  void RunSetupDialogue();
  void WriteSettingsFile();  // FatalError when it cannot be written
  // Writes trv_lk.ini from the settings; on failure why holds the message,
  // the path and the system's reason.
  bool SaveSettingsFile(std::string& why);
  // The PC's own line has changed with the equipment's (an acknowledged
  // speed or parity command, a terminal-mode BR_/PS_ reply, a found
  // acquisition): trv_lk.ini follows, so that the next start with the stored
  // settings talks at the new line. A failure does not stop monitoring; it
  // is shown, retried at the end, and reported then (exit status 1).
  void StoreLineSettings();
  // Why trv_lk.ini could not be written; empty while it is up to date.
  const std::string& SettingsSaveFailure() const { return settingsSaveFailure_; }
  // What ReadSettings found wrong in trv_lk.ini, each with the value used
  // instead (none when it was read as written or is missing). Shown on row
  // 6 and in the system log, and on row 30 until the file is written anew.
  const std::vector<std::string>& SettingsReadProblems() const { return settingsReadProblems_; }
  // Reads one answer line with echo at the text position into CommandFrame.
  void ReadAnswerLine();

  // ---- Main loop ----
  void PrepareMainLoop();
  // One pass; returns false once ExitRequested has ended the loop.
  bool MainLoopPass();
  void RunMainLoop();
  int ExitSequence();  // the exit status
  // F7 with fault records not on the disk does not end the console at
  // once: the save is tried again, and if records are still not on disk
  // row 30 says so and only F7 again within 5 s ends. False: go on.
  bool MayEndNow();
  // Ends the program (FatalError) when the data files' folder cannot be
  // written.
  void CheckDataFolder();
  void EndFieldEdit();
  // The reply taken for the request in flight, routed by that request.
  void TakeReply(const RequestInFlight& request);
  // The request in flight had no answer in time.
  void TakeTimeOut(const RequestInFlight& request);
  // Ends the entry that sent the command, if it is still open.
  void EndEntryOf(const RequestInFlight& request);
  // Hands waiting keys to the key dispatcher; while a poll is outstanding
  // only those that send nothing. Returns whether it took any.
  bool TakeKeys();
  // Receive-notification callback.
  int OnReceive(int port, int ch);
  // Half-second time base: steps HalfSecondTicks at each crossing.
  void StepTimeBase();
  // After HalfSecondTicks and HalfSecondPhase are set anew: crossings
  // before now are not counted.
  void SyncTimeBase();
  // HalfSecondTicks from 0 now, stepping at the clock's next crossings
  // only (the start-up question, the banner, the main loop's start).
  void RestartTimeBase();
  // Whether the complete reply received answers the request out
  // (replies/reply_head.h); drops noise and echo before the reply's head.
  bool ReplyAnswersRequest();
  // The port came back after its device had gone: the frame lost on the
  // dead line is given up and the device's turn starts again at once.
  void RestartAfterReconnection();
  // Blocks (without spinning) until the next thing that matters: a byte, a
  // key, a timer, or the next half-second crossing.
  void WaitForNextEvent();
  // Blocks until the clock's hundredths are 5 or less (the start of a second).
  void WaitForStartOfSecond();

 private:
  // ---- The main loop's pass as a table of steps ----
  // kGoOn: the next step; kPassOver: the pass ends (the next one starts at
  // once); kLoopEnds: the loop ends.
  enum class PassOutcome { kGoOn, kPassOver, kLoopEnds };
  struct LoopStep {
    const char* what;
    bool (Core::*applies)() const;  // nullptr: at every pass
    PassOutcome (Core::*run)();
  };
  static const LoopStep kMainLoopSteps[];
  PassOutcome TryToEnd();
  PassOutcome ServeHousekeeping();
  bool BytesNotified() const;
  PassOutcome ReceiveBytes();
  PassOutcome StepTimeAndCursor();
  bool KeysMayBeWaiting() const;
  PassOutcome TakeTypedKeys();
  bool ReplyComplete() const;
  PassOutcome TakeCompleteReply();
  bool ReplyOverdue() const;
  PassOutcome TakeOverdueRequest();
  PassOutcome ScheduleOrWait();

  // ---- The start-up as a table of steps ----
  // A step returns false when the program must end (exitStatus set).
  struct StartUpStep {
    const char* what;
    bool (Core::*applies)() const;  // nullptr: always
    bool (Core::*run)(int& exitStatus);
  };
  static const StartUpStep kStartUpSteps[];
  bool StartUpSteps(int& exitStatus);
  bool CheckDataFolderStep(int& exitStatus);
  bool RemoveLeftovers(int& exitStatus);
  bool OpenSideLogs(int& exitStatus);
  bool SetUpVideo(int& exitStatus);
  bool AskFirstQuestion(int& exitStatus);
  bool StartsUnattended() const;
  bool StartsAttended() const;
  bool TakeUnattendedSettings(int& exitStatus);
  bool TakeAnsweredSettings(int& exitStatus);
  bool ChooseColourRolesStep(int& exitStatus);
  bool OpenPort(int& exitStatus);
  bool SetUpLine(int& exitStatus);
  bool ShowBannerStep(int& exitStatus);
  bool PrepareMonitoring(int& exitStatus);

  Console& c_;

  uint8_t screenId_ = kStatusScreen;
  uint8_t replyScreenId_ = 0;
  int16_t screenWidth_ = 640;
  int16_t screenHeight_ = 480;
  bool receiveNotified_ = false;
  int8_t halfSecondTicks_ = 0;
  uint8_t halfSecondPhase_ = 0;
  // The clock's half-second of the day at the last step of the time base
  // (-1: none yet), to count crossings slept over.
  int lastHalfSecond_ = -1;
  int8_t cursorPhase_ = 0;
  bool keyboardHeld_ = false;
  bool editActive_ = false;
  uint32_t entryNumber_ = 0;
  int16_t statusTextRow_ = 0;
  int16_t statusTextColumn_ = 0;
  bool exitRequested_ = false;
  // The end asked for from outside (a signal, a closed terminal): it is not
  // refused for records not on disk, which then go to standard error.
  bool endForced_ = false;
  std::string settingsSaveFailure_;
  std::vector<std::string> settingsReadProblems_;
  // Nobody answered the first question.
  bool startUnattended_ = false;
  int seenReconnections_ = 0;
};

}  // namespace trv
