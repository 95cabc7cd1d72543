// Start-up: from the program's launch to the first pass of the main loop.
#include <cstdio>
#include <string>

#include "console/console.h"
#include "platform/system_log/escaped_text.h"
#include "core/main_loop_text.h"
#include "core/data_file.h"
#include "console/line_input.h"
#include "console/startup_end.h"
#include "core/time_base.h"
#include "link/line_settings.h"

namespace trv {

namespace {

constexpr int kFirstAnswerSteps = 30;  // half seconds: about 15 s
constexpr int64_t kDefaultsNoticeNs = 3'000'000'000;
// 640 x 480 in 16 colours; the other mode the PC's adapters offer.
constexpr int kVgaVideoMode = 18;
constexpr int kFallbackVideoMode = 6;
// Rows of the first question, its count-down (and its width) and the
// notice of the default settings (two rows).
constexpr int kQuestionRow = 5;
constexpr int kCountDownRow = 6;
constexpr int kCountDownWidth = 64;
constexpr int kNoticeRow = 7;
// Where a port that does not open is reported, and for how long (ticks).
constexpr int kPortErrorRow = 16;
constexpr int kPortErrorTicks = 30;
// Parity indexes 0-2 (even, odd, none) set the line; another leaves it.
constexpr int kLastLineParity = 2;

// The dialogue's answers when every question is answered with Enter.
void UseDialogueDefaults(Settings& s) {
  StoredSettings defaults;
  defaults.redundant = 1;
  defaults.userAddress = 1;
  s.Take(defaults);
}

// The PC's video modes could not be set: say why on the plain console, on
// standard error, where a service's journal keeps it. The reason comes
// first (a journal's one-line view shows it); the video mode lines follow.
void ReportNoVideoMode(Screen& screen) {
  const VideoConfig config = screen.GetVideoConfig();
  std::string why;
  if (Display* display = screen.GetDisplay()) why = display->WhyUnusable();
  if (why.empty()) why = "The console needs a terminal of at least 80 columns by 30 rows.";
  std::fprintf(stderr, "%s\n", why.c_str());
  std::fprintf(stderr, "failed setvideomode command\n");
  std::fprintf(stderr, "current video mode = %i", config.mode);
  std::fprintf(stderr, "\ncurrent video adapter = %i", config.adapter);
  std::fprintf(stderr, "\ncurrent video monitor = %i\n", config.monitor);
  std::fflush(stderr);
}

}  // namespace

bool Core::EndRequested() {
  const Display* display = c_.screen().GetDisplay();
  return c_.platform.keyboard.Gone() || (display != nullptr && display->QuitRequested());
}

bool Core::StartUp(int& exitStatus) {
  try {
    return StartUpSteps(exitStatus);
  } catch (const StartUpEnded&) {
    c_.serial().Close();
    c_.platform.timers.Clear();
    c_.screen().SetVideoMode(-1);
    exitStatus = 0;
    return false;
  }
}

// The start-up is these steps in order, each where it applies; a step that
// fails ends the program with the exit status it set.
const Core::StartUpStep Core::kStartUpSteps[] = {
    // The data files must be writable before the operator is asked anything
    // and before the port is taken.
    {"the data files' folder writable", nullptr, &Core::CheckDataFolderStep},
    {"leftover temporary files removed", nullptr, &Core::RemoveLeftovers},
    {"the session and line logs opened", nullptr, &Core::OpenSideLogs},
    {"1-2. video mode, geometry, a clean screen", nullptr, &Core::SetUpVideo},
    {"3. the first question, answered or timed out", nullptr, &Core::AskFirstQuestion},
    {"4. the stored or default settings, nobody there", &Core::StartsUnattended, &Core::TakeUnattendedSettings},
    {"4. the settings the operator chose", &Core::StartsAttended, &Core::TakeAnsweredSettings},
    {"5. colours", nullptr, &Core::ChooseColourRolesStep},
    {"6. the serial port opened", nullptr, &Core::OpenPort},
    {"7. the port's line", nullptr, &Core::SetUpLine},
    {"8. the banner", nullptr, &Core::ShowBannerStep},
    {"9-11. a clean screen, devices not heard, comm/util fields, key macros", nullptr, &Core::PrepareMonitoring},
};

bool Core::StartUpSteps(int& exitStatus) {
  for (const StartUpStep& step : kStartUpSteps) {
    if (step.applies != nullptr && !(this->*step.applies)()) continue;
    if (!(this->*step.run)(exitStatus)) return false;
  }
  return true;
}

bool Core::CheckDataFolderStep(int&) {
  CheckDataFolder();
  return true;
}

bool Core::RemoveLeftovers(int&) {
  // Temporary files of a save that was killed half-way are of no use: the
  // data file they were to replace is still whole. Earlier versions named
  // theirs like trv_lk.flt.backup, an operator's copy: those are left be.
  RemoveLeftoverTemporaryFiles(c_.platform.dataDir);
  return true;
}

bool Core::OpenSideLogs(int&) {
  // A session log that would hold the console is refused now, on the plain
  // terminal, not at the first line typed in terminal mode.
  c_.terminal.OpenSessionLog();
  c_.link.OpenLineLog();
  return true;
}

bool Core::SetUpVideo(int& exitStatus) {
  Screen& screen = c_.screen();
  if (!screen.SetVideoMode(kVgaVideoMode) && !screen.SetVideoMode(kFallbackVideoMode)) {
    ReportNoVideoMode(screen);
    exitStatus = 1;
    return false;
  }
  const VideoConfig config = screen.GetVideoConfig();
  screenWidth_ = static_cast<int16_t>(config.width);
  screenHeight_ = static_cast<int16_t>(config.height);
  screen.SetClipRegion(0, 0, screenWidth_ - 1, screenHeight_ - 1);
  screen.ClearScreen();
  return true;
}

bool Core::AskFirstQuestion(int&) {
  Screen& screen = c_.screen();
  Screens& screens = c_.screens;
  screens.WriteAt(1, 24, "KORVAN - System Monitor Program");
  screens.WriteAt(3, 30, "Initial Setup");
  screens.WriteAt(kQuestionRow, 1, "Use last values for program initialization (Yes or No):? ");
  RestartTimeBase();
  Keyboard& keyboard = c_.platform.keyboard;
  // The operator sees when the question gives up (the answer is typed on
  // row 5; the count-down stands below it and goes once a key is in).
  int secondsShown = -1;
  while (!keyboard.KeyWaiting() && halfSecondTicks_ < kFirstAnswerSteps) {
    const int secondsLeft = (kFirstAnswerSteps - halfSecondTicks_ + 1) / 2;
    if (secondsLeft != secondsShown) {
      secondsShown = secondsLeft;
      char text[64];
      std::snprintf(text, sizeof text, "(without an answer, the stored values are used in %2d s)", secondsLeft);
      WriteKeepingPosition(screen, kCountDownRow, 1, text);
    }
    EndStartUpIfRequested(c_);
    screen.Present();
    c_.platform.WaitUntil(NextHalfSecondCrossingNs(c_.platform.clock));
    StepTimeBase();
  }
  WriteKeepingPosition(screen, kCountDownRow, 1, std::string(kCountDownWidth, ' '));
  startUnattended_ = !keyboard.KeyWaiting();
  return true;
}

bool Core::StartsUnattended() const { return startUnattended_; }
bool Core::StartsAttended() const { return !startUnattended_; }

bool Core::TakeUnattendedSettings(int&) {
  // Nobody answered: the station may be restarting on its own after a
  // power cut. It starts with what the file holds (its problems named,
  // with the values used instead); only an answered question leads to
  // the dialogue, which would wait for an operator who is not there.
  Settings& s = c_.settings;
  ReadSettings();
  if (!s.SettingsLoaded()) {
    // Nothing is stored: start with the settings an operator gets by
    // pressing Enter throughout, and say so.
    UseDialogueDefaults(s);
    c_.screens.WriteAt(kNoticeRow, 1, "No answer: starting with the default settings (QBX-316 at address 1,");
    c_.screens.WriteAt(kNoticeRow + 1, 1, "COM1, 9600 baud, even parity).");
    WaitForKeystroke(c_, c_.platform.clock.MonotonicNs() + kDefaultsNoticeNs);
  }
  return true;
}

bool Core::TakeAnsweredSettings(int&) {
  const Settings& s = c_.settings;
  ReadAnswerLine();
  const BoundedText<148>& answer = c_.link.CommandFrame();
  const bool useStored = answer.empty() || answer.StartsWith("y") || answer.StartsWith("Y");
  if (useStored) ReadSettings();
  if (!(s.SettingsLoaded() && useStored)) {
    RunSetupDialogue();
  } else if (!settingsReadProblems_.empty()) {
    // Someone is there: row 6 names the problem for a moment (any key
    // goes on); row 30 keeps it once monitoring runs.
    WaitForKeystroke(c_, c_.platform.clock.MonotonicNs() + kDefaultsNoticeNs);
    if (c_.platform.keyboard.KeyWaiting()) ReadKeystroke(c_);
  }
  return true;
}

bool Core::ChooseColourRolesStep(int&) {
  ChooseColourRoles();
  return true;
}

bool Core::OpenPort(int& exitStatus) {
  Screen& screen = c_.screen();
  SerialService& serial = c_.serial();
  const int status = serial.Open(c_.settings.ComPortIndex(), kSerialBufferSize, kSerialBufferSize);
  if (status == kSerialOk) return true;
  BoundedText<48> message;
  message.Format("Error opening port, status = %d", status);
  c_.screens.WriteAt(kPortErrorRow, 1, message.view());
  screen.Present();
  c_.platform.wait.WaitTicks(kPortErrorTicks);
  c_.platform.timers.Clear();
  screen.SetVideoMode(-1);
  // Repeated where it stays: on the restored terminal, with the device
  // and the system's reason. Not opening the port is a failure (1).
  const std::string reason = serial.OpenFailureReason();
  std::fprintf(stderr, "%s%s%s\n", message.c_str(), reason.empty() ? "" : ": ", EscapedText(reason).c_str());
  exitStatus = 1;
  return false;
}

bool Core::SetUpLine(int&) {
  if (c_.settings.ParityIndex() <= kLastLineParity) {
    c_.link.ApplySettingsLine();
  } else {
    c_.link.RegisterReceiveCallback();  // another parity value leaves the line as opened
  }
  return true;
}

bool Core::ShowBannerStep(int&) {
  ShowBanner();
  return true;
}

bool Core::PrepareMonitoring(int&) {
  c_.screen().ClearScreen();
  for (DeviceState& device : c_.devices) device.SetIdentification("No Communication");
  FillCommFieldsFromSettings();
  c_.terminal.LoadKeyMacros();
  return true;
}

void Core::ChooseColourRoles() {
  ColourRoles& k = c_.colours;
  if (c_.settings.DisplayType() == 1) {
    k = ColourRoles{15, 15, 15, 14, 14, 0, 14, 0};
  } else {
    k = ColourRoles{15, 14, 12, 7, 9, 14, 13, 0};
  }
}

void Core::FillCommFieldsFromSettings() {
  const Settings& s = c_.settings;
  Screens& screens = c_.screens;
  const int base = ((s.UserAddress() % 256) + 256) % 256;
  auto fill = [&](int device, int address) {
    BoundedText<4> text;
    text.Format("%d", address);
    ScreenField& a = screens.CommUtil(device, kCommAddress);
    a.value = text;
    a.drawn = 0;
    ScreenField& b = screens.CommUtil(device, kCommBaudRate);
    b.value = s.BaudText();
    b.drawn = 0;
    static const char* const kParityTexts[] = {"EV", "OD", "NO"};
    if (s.ParityIndex() <= 2) {
      ScreenField& p = screens.CommUtil(device, kCommParity);
      p.value = kParityTexts[s.ParityIndex()];
      p.drawn = 0;
    }
  };
  if (s.Redundant() == 1) {
    // The units answer at the two addresses after the switch unit's; past
    // 255 they go on from 1, since 0 is no device's address.
    auto unitAddress = [base](int offset) {
      const int a = base + offset;
      return a > 255 ? a - 255 : a;
    };
    fill(kSwitchUnit, base);
    fill(kUnitA, unitAddress(1));
    fill(kUnitB, unitAddress(2));
  } else {
    fill(kUnitA, base);
  }
}

}  // namespace trv
