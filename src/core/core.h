// Application core: start-up, settings, the main loop with its half-second
// time base, reply collection and time-outs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/bounded_text.h"
#include "core/reception.h"
#include "core/settings.h"
#include "link/request_in_flight.h"

namespace trv {

struct Console;

class Core {
  uint8_t screenId_ = kStatusScreen;

 public:
  explicit Core(Console& console) : c_(console) {}
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  // ---- Main loop state ----
  // The screen shown; ChangeScreen is the one way to change it.
  const uint8_t& ScreenId = screenId_;
  // Every screen is entered here: a poll still out no longer serves what
  // is shown (its reply is dropped, its time-out only frees the line); a
  // command still out is acknowledged all the same.
  void ChangeScreen(int screenId);
  // The reply being received (core/reception.h).
  Reception reception;
  bool ReceiveNotified = false;
  int8_t HalfSecondTicks = 0;  // wraps from 127 to -128
  uint8_t HalfSecondPhase = 0;
  // The clock's half-second of the day at the last step of the time base
  // (-1: none yet), to count crossings slept over.
  int LastHalfSecond = -1;
  int8_t CursorPhase = 0;
  bool KeyboardHeld = false;
  uint8_t ReplyScreenId = 0;
  bool EditActive = false;
  // Counts the entries opened, so that a command's answer ends the entry
  // that sent it and not one opened after Esc.
  uint32_t EntryNumber = 0;
  int16_t StatusTextRow = 0;
  int16_t StatusTextColumn = 0;
  bool ExitRequested = false;
  // The end asked for from outside (a signal, a closed terminal): it is not
  // refused for records not on disk, which then go to standard error.
  bool EndForced = false;

  // ---- Start-up state ----
  int16_t ScreenWidth = 640;
  int16_t ScreenHeight = 480;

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
  std::string SettingsSaveFailure;  // empty while trv_lk.ini is up to date
  // What ReadSettings found wrong in trv_lk.ini, each with the value used
  // instead (none when it was read as written or is missing). Shown on row
  // 6 and in the system log, and on row 30 until the file is written anew.
  std::vector<std::string> SettingsReadProblems;
  // Nobody answered the first question.
  bool StartUnattended = false;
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
  int SeenReconnections = 0;
  // Blocks (without spinning) until the next thing that matters: a byte, a
  // key, a timer, or the next half-second crossing.
  void WaitForNextEvent();
  // Blocks until the clock's hundredths are 5 or less (the start of a second).
  void WaitForStartOfSecond();

 private:
  bool StartUpSteps(int& exitStatus);
  Console& c_;
};

}  // namespace trv
