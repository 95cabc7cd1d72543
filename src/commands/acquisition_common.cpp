#include "commands/acquisition_common.h"

#include "commands/acquisition_progress.h"

#include "core/main_loop_text.h"
#include "core/reception.h"
#include "core/time_base.h"
#include "link/link.h"
#include "platform/platform.h"

namespace trv::acquisition {

namespace {

// One entry per rate index, not in search order: index 0 waits 27 ticks, about 1.5 s at 18.2 ticks
// a second, and index 6 waits 45, about 2.5 s.
constexpr uint32_t kAttemptTicks[kRateCount] = {27, 27, 27, 32, 36, 45, 45};
// The search writes a speed into the "Baud Rate = " field four places wide.
constexpr std::size_t kSearchFieldWidth = 4;
constexpr int kMarkerColumns[3] = {20, 46, 73};

// Keeps table lookups in range: -1 or 7 falls back to rate 0.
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

void WriteAtMarker(const CommandRooms& r, int device, std::string_view text, int colour) {
  Screen& screen = r.platform.screen;
  if (colour >= 0) screen.SetTextColour(colour);
  screen.SetTextPosition(kMarkerRow, MarkerColumnOf(device));
  screen.OutText(text);
  screen.SetTextPosition(kMarkerRow, MarkerColumnOf(device));
}

void BlankPollingMarks(const CommandRooms& r) {
  for (int column : {35, 61, 9}) WriteKeepingPosition(r.platform.screen, 24, column, "         ");
}

void Blinker::Blink() {
  const int ticks = r_.up.stepTimeBase();
  if (ticks == lastShown_) return;
  lastShown_ = ticks;
  WriteAtMarker(r_, device_, (ticks & 1) != 0 ? "WORKING" : "       ");
  if (progress_ != nullptr) progress_->Tick();
}

void ResetReply(const CommandRooms& r) { r.reception.Reset(); }

Outcome Exchange(const CommandRooms& r, Blinker& blinker, uint32_t ticks, bool endOnKey) {
  Link& link = r.link;
  Keyboard& keyboard = r.platform.keyboard;

  ResetReply(r);
  link.ExpectReplyWithin(ticks);
  link.ExpectSearch();
  link.SendWithTurnAround(link.CommandFrame().c_str(), link.CommandFrame().size(), true);

  Outcome outcome = Outcome::TimedOut;
  for (;;) {
    r.platform.wait.Pump();
    r.up.collectReceived();
    blinker.Blink();
    if (r.reception.Complete()) {
      outcome = Outcome::Reply;
      break;
    }
    if (link.ReplyTimedOut) break;
    if (endOnKey && keyboard.KeyWaiting()) {
      outcome = Outcome::Key;
      break;
    }
    r.platform.screen.Present();
    // Keys are not read here, so the keyboard must not wake the wait.
    r.platform.wait.WaitForEvent(NextHalfSecondCrossingNs(r.platform.clock), -1);
  }
  link.StopReplyTimer();
  // The search took its own answer (or gave up): nothing is in flight.
  link.FinishRequest();
  return outcome;
}

}  // namespace trv::acquisition
