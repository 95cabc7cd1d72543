#include "platform/time/system_clock.h"

#include <time.h>

namespace trv {

int64_t SystemClock::MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

int SystemClock::Hundredths() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int>(ts.tv_nsec / 10'000'000);
}

int SystemClock::HalfSecondOfDay() {
  // Time zones move the clock by whole seconds (whole minutes, in fact):
  // the half-second of a day counted from the epoch runs in step with the
  // local one, which only its origin differs from.
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int>(ts.tv_sec % 86400) * 2 + (ts.tv_nsec >= 500'000'000 ? 1 : 0);
}

TimeOfDay SystemClock::Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  const time_t seconds = ts.tv_sec;
  tm local{};
  TimeOfDay t;
  if (localtime_r(&seconds, &local) == nullptr) return t;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  // A leap second reads as the last second of its minute.
  t.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  t.hundredths = static_cast<int>(ts.tv_nsec / 10'000'000);
  t.day = local.tm_mday;
  t.month = local.tm_mon + 1;
  t.year = local.tm_year + 1900;
  return t;
}

}  // namespace trv
