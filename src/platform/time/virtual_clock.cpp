/*
 * Derives the wall-clock reading from virtual time by adding the elapsed hundredths to startOfDay,
 * then splitting the sum into whole days for the calendar and a remainder for the time of day.
 */
#include "platform/time/virtual_clock.h"

#include <chrono>

namespace trv {

namespace {

constexpr int64_t kHundredthNs = 10'000'000;
constexpr int64_t kHundredthsPerDay = 24LL * 60 * 60 * 100;

// Floor division, so that times before the origin fall on the previous day.
int64_t FloorDiv(int64_t a, int64_t b) {
  // Division truncates toward zero: -1 / 10 gives 0 with remainder -1, which the next line lowers
  // to -1.
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

TimeOfDay VirtualClock::Now() {
  using namespace std::chrono;
  const TimeOfDay& s = startOfDay;
  const int64_t startHundredths =
      ((static_cast<int64_t>(s.hour) * 60 + s.minute) * 60 + s.second) * 100 + s.hundredths;
  const int64_t total = startHundredths + FloorDiv(nowNs_, kHundredthNs);
  // Starting at 23:59:59.50, one second later total is 8640050: dayOffset 1 and rest 50, so
  // 00:00:00.50 the next day.
  const int64_t dayOffset = FloorDiv(total, kHundredthsPerDay);
  int64_t rest = total - dayOffset * kHundredthsPerDay;

  const year_month_day start{year{s.year}, month{static_cast<unsigned>(s.month)},
                             day{static_cast<unsigned>(s.day)}};
  const year_month_day date{sys_days{start} + days{dayOffset}};

  TimeOfDay t;
  t.hundredths = static_cast<int>(rest % 100);
  rest /= 100;
  t.second = static_cast<int>(rest % 60);
  rest /= 60;
  t.minute = static_cast<int>(rest % 60);
  t.hour = static_cast<int>(rest / 60);
  t.day = static_cast<int>(static_cast<unsigned>(date.day()));
  t.month = static_cast<int>(static_cast<unsigned>(date.month()));
  t.year = static_cast<int>(date.year());
  return t;
}

}  // namespace trv
