// Drives the serial service as an idle console does against a silent
// device: a request every time the previous one timed out, and otherwise
// waits with half-second deadlines. Opens COM1 (TRV_LK70_COM1 names the
// device), runs for the seconds given (default 30) and prints the CPU time
// it used.
//
//   TRV_LK70_COM1=/dev/pts/7 build/idle_driver 30
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/time/system_clock.h"
#include "platform/serial/termios_serial.h"
#include "platform/time/tick_timers.h"
#include "platform/wait/wait_loop.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
  trv::SystemClock clock;
  trv::TermiosSerial serial{clock};
  trv::TickTimers timers{clock};
  trv::WaitLoop wait{clock, serial, timers};
  const int status = serial.Open(0, trv::kSerialBufferSize, trv::kSerialBufferSize);
  if (status != trv::kSerialOk) {
    std::printf("Error opening port, status = %d\n", status);
    return 1;
  }
  serial.SetLine(9600, trv::kParityEven, 7, 2);
  long received = 0;
  serial.RegisterReceiveCallback([&received](int, int) {
    ++received;
    return 0;
  });

  const int64_t end = clock.MonotonicNs() + static_cast<int64_t>(seconds * 1e9);
  const char frame[] = "<5/PACOS_\r";
  uint32_t replyTicks = 0;
  bool timedOut = true;
  long frames = 0;
  long waits = 0;
  while (clock.MonotonicNs() < end) {
    if (timedOut) {
      timedOut = false;
      serial.Reception(false);
      serial.EmptyReceiveBuffer();
      serial.Transmission(false);
      serial.EmptyTransmitBuffer();
      serial.WriteBlock(frame, std::strlen(frame));
      serial.SetRts(true);
      serial.Transmission(true);
      while (!serial.TransmitDone()) wait.WaitForEvent(clock.MonotonicNs() + 500'000'000, -1);
      replyTicks = 36;
      timers.Start(&replyTicks, [&timedOut] {
        timedOut = true;
        return 1;
      });
      serial.SetRts(false);
      serial.Reception(true);
      ++frames;
    }
    while (serial.ReadCharacter() != trv::kNoCharacter) {
    }
    wait.WaitForEvent(std::min(end, clock.MonotonicNs() + 500'000'000), -1);
    ++waits;
  }
  timers.Clear();
  serial.Close();
  std::printf("frames %ld, wake-ups %ld, characters received %ld\n", frames, waits, received);
  std::printf("cpu_seconds %.3f\n", CpuSeconds());
  return 0;
}
