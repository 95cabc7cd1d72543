#include "commands/acquisition_common.h"

#include "commands/acquisition_progress.h"

#include "core/console.h"
#include "core/main_loop_text.h"
#include "core/time_base.h"

namespace trv::acquisition {

namespace {

constexpr uint32_t kAttemptTicks[kRateCount] = {27, 27, 27, 32, 36, 45, 45};
// The search writes a speed into the "Baud Rate = " field four places wide.
constexpr std::size_t kSearchFieldWidth = 4;
constexpr int kMarkerColumns[3] = {20, 46, 73};

int Clamp(int rateIndex) { return rateIndex >= 0 && rateIndex < kRateCount ? rateIndex : 0; }

}  // namespace

uint32_t SpeedOf(int rateIndex) { return BaudRateOf(Clamp(rateIndex))->speed; }
uint32_t AttemptTicksOf(int rateIndex) { return kAttemptTicks[Clamp(rateIndex)]; }
BoundedText<6> RateFieldTextOf(int rateIndex) {
  BoundedText<6> text;
  text = BaudTextOfRate(rateIndex);
  while (text.size() < kSearchFieldWidth) text.Append(' ');
  return text;
}
const char* BaudTextOfRate(int rateIndex) { return BaudRateOf(Clamp(rateIndex))->text; }
int MarkerColumnOf(int device) { return kMarkerColumns[device >= 0 && device <= 2 ? device : 1]; }

void WriteAtMarker(Console& c, int device, std::string_view text, int colour) {
  Screen& screen = c.screen();
  if (colour >= 0) screen.SetTextColour(colour);
  screen.SetTextPosition(kMarkerRow, MarkerColumnOf(device));
  screen.OutText(text);
  screen.SetTextPosition(kMarkerRow, MarkerColumnOf(device));
}

void BlankPollingMarks(Console& c) {
  for (int column : {35, 61, 9}) WriteKeepingPosition(c.screen(), 24, column, "         ");
}

void Blinker::Blink() {
  c_.core.StepTimeBase();
  const int ticks = c_.core.HalfSecondTicks();
  if (ticks == lastShown_) return;
  lastShown_ = ticks;
  WriteAtMarker(c_, device_, (ticks & 1) != 0 ? "WORKING" : "       ");
  if (progress_ != nullptr) progress_->Tick();
}

void ResetReply(Console& c) { c.core.reception.Reset(); }

Outcome Exchange(Console& c, Blinker& blinker, uint32_t ticks, bool endOnKey) {
  Core& core = c.core;
  Link& link = c.link;
  SerialService& serial = c.serial();
  Keyboard& keyboard = c.platform.keyboard;

  ResetReply(c);
  link.ReplyTimeoutTicks = ticks;
  link.ReplyTimedOut = false;
  link.Requests.ExpectSearch();
  link.SendWithTurnAround(link.CommandFrame.c_str(), link.CommandFrame.size(), true);

  Outcome outcome = Outcome::TimedOut;
  for (;;) {
    c.platform.wait.Pump();
    core.CollectIfNotified(serial);
    blinker.Blink();
    if (core.reception.Complete()) {
      outcome = Outcome::Reply;
      break;
    }
    if (link.ReplyTimedOut) break;
    if (endOnKey && keyboard.KeyWaiting()) {
      outcome = Outcome::Key;
      break;
    }
    c.screen().Present();
    // Keys are not read here, so the keyboard must not wake the wait.
    c.platform.wait.WaitForEvent(NextHalfSecondCrossingNs(c.platform.clock), -1);
  }
  link.StopReplyTimer();
  // The search took its own answer (or gave up): nothing is in flight.
  link.Requests.Finish();
  return outcome;
}

}  // namespace trv::acquisition
