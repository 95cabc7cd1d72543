// Application core: start-up, settings, the main loop with its half-second
// time base, reply collection and time-outs.
#pragma once

#include <cstdint>
#include <string>

#include "core/bounded_text.h"
#include "core/settings.h"

namespace trv {

struct Console;

class Core {
 public:
  explicit Core(Console& console) : c_(console) {}

  // ---- Main loop state ----
  uint8_t ScreenId = kStatusScreen;
  BoundedText<176> ResponseBuffer;  // characters received since the last reset, up to "]"
  std::size_t ResponseWritePos = 0;
  bool ReplyComplete = false;
  // A reply outgrew ResponseBuffer: the rest of it, up to its "]", is
  // dropped, so no decoder ever sees a cut reply.
  bool DiscardingToReplyEnd = false;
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
  bool DeviceEditHold[3] = {false, false, false};
  bool NoCommunication[3] = {true, true, true};
  BoundedText<18> DeviceStatusText[3];
  int16_t StatusTextRow = 0;
  int16_t StatusTextColumn = 0;
  bool ExitRequested = false;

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
  void WriteSettingsFile();
  // Reads one answer line with echo at the text position into CommandFrame.
  void ReadAnswerLine();

  // ---- Main loop ----
  void PrepareMainLoop();
  // One pass; returns false once ExitRequested has ended the loop.
  bool MainLoopPass();
  void RunMainLoop();
  void ExitSequence();
  void EndFieldEdit();
  // Receive-notification callback.
  int OnReceive(int port, int ch);
  // Half-second time base: steps HalfSecondTicks at each crossing.
  void StepTimeBase();
  // After HalfSecondTicks and HalfSecondPhase are set anew: crossings
  // before now are not counted.
  void SyncTimeBase();
  // Drains the serial service's received characters into ResponseBuffer.
  void CollectReceived();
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
