#include "commands/acquisition_progress.h"

#include <cmath>
#include <cstdio>

#include "commands/acquisition_common.h"
#include "core/main_loop_text.h"
#include "platform/platform.h"
#include "screens/colour_roles.h"

namespace trv::acquisition {

namespace {

constexpr int kWidth = 79;  // column 80 would scroll some terminals
constexpr double kTicksPerSecond = 18.2;
constexpr const char* kStopHint = "Any key stops the search.";

}  // namespace

// 29 groups x 7 rates x 9 addresses = 1,827.
int SearchAttempts() { return kSearchGroups * kRateCount * kSearchGroupSize; }

std::string DurationText(int64_t seconds) {
  char text[32];
  if (seconds >= 120) {
    // Adding 30 rounds to the nearest minute: 150 s gives "3 min", 149 s gives "2 min".
    std::snprintf(text, sizeof text, "%lld min", static_cast<long long>((seconds + 30) / 60));
  } else {
    std::snprintf(text, sizeof text, "%lld s", static_cast<long long>(seconds));
  }
  return text;
}

void Progress::ShowAttempt(int attempt, int address, int rateIndex) {
  const double attemptSeconds = AttemptTicksOf(rateIndex) / kTicksPerSecond;
  const int left = SearchAttempts() - attempt + 1;
  char first[96];
  std::snprintf(first, sizeof first, "Acquire Comm?  attempt %d of %d: address %d, %u baud, even parity", attempt,
                SearchAttempts(), address, static_cast<unsigned>(SpeedOf(rateIndex)));
  char second[96];
  std::snprintf(second, sizeof second, "At most %s left at %.1f s an attempt.  %s",
                DurationText(std::llround(left * attemptSeconds)).c_str(), attemptSeconds, kStopHint);
  Write(first, second);
}

void Progress::ShowWait(const std::string& what, uint32_t ticks) {
  waitText_ = what;
  waitEndNs_ = r_.platform.clock.MonotonicNs() + static_cast<int64_t>(ticks / kTicksPerSecond * 1e9);
  lastSecondsShown_ = -1;
  Tick();
}

void Progress::Tick() {
  if (waitText_.empty()) return;
  const int64_t leftNs = waitEndNs_ - r_.platform.clock.MonotonicNs();
  const int seconds = leftNs > 0 ? static_cast<int>((leftNs + 999'999'999) / 1'000'000'000) : 0;
  if (seconds == lastSecondsShown_) return;
  lastSecondsShown_ = seconds;
  Write(waitText_, "At most " + DurationText(seconds) + " left.  Any key stops the wait.");
}

void Progress::Clear() {
  waitText_.clear();
  if (!shown_) return;
  Write("", "");
  shown_ = false;
}

void Progress::Write(const std::string& first, const std::string& second) {
  Screen& screen = r_.platform.screen;
  int row = kFirstRow;
  for (std::string line : {first, second}) {
    line.resize(kWidth, ' ');
    WriteOutsideTextWindow(screen, row++, 1, line, r_.colours.TextColour);
  }
  shown_ = !first.empty() || !second.empty();
}

}  // namespace trv::acquisition
