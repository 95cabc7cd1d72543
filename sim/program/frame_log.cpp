/*
 * Formats one received frame as a single line of text: local time, the escaped frame, the line
 * settings it was heard with, then the device, or "-" when none is named, and the outcome.
 */
#include "frame_log.h"

#include <time.h>

#include <cstdio>

#include "escapes.h"

namespace lk70sim {

namespace {

std::string WallClock() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  char buf[64];
  // tm counts years from 1900 and months from 0; 7250000 ns is printed as .007.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03ld", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, ts.tv_nsec / 1000000);
  return buf;
}

std::string HeardText(const HeardLine& h) {
  std::string p = h.evenNoneAlike ? "EV/NO" : ParityText(h.parity);
  return std::to_string(h.speed) + " " + p + " stop " + std::to_string(h.stopBits) + (h.mixed ? " mixed" : "");
}

}  // namespace

std::string FrameLogLine(const FrameRecord& f) {
  return WallClock() + "  " + Escape(f.frame) + "  [" + HeardText(f.heard) + "]  " +
         (f.device.empty() ? std::string("-") : f.device) + ": " + f.outcome;
}

}  // namespace lk70sim
