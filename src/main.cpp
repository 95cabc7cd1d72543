// TRV_LK70: the program's entry. Its command line is read by
// console/command_line: --help and --version answer and end.
//
// It puts the console on the machine's own services: the clock, the serial
// line (a local device or a network serial server, chosen at open from the
// port's name), the terminal it was started in (screen and keyboard), and the
// host's system log. Three environment variables reach the station:
// TRV_LK70_SYSLOG_FACILITY (LOCAL0 when unset; "off" for no system log),
// TRV_LK70_AGENTX (the AgentX socket of the host's snmpd; unset: no SNMP)
// and TRV_LK70_HTTP (ADDRESS:PORT of the HTTP server; unset: none).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/command_line.h"
#include <memory>

#include "console/console.h"
#include "platform/system_log/escaped_text.h"
#include "core/fatal_error.h"
#include "link/line_recorder.h"
#include "platform/screen/ncurses_display.h"
#include "platform/platform.h"
#include "platform/screen/screen.h"
#include "platform/time/system_clock.h"
#include "platform/serial/port_listing.h"
#include "platform/serial/serial_line.h"
#include "platform/wait/wait_loop.h"
#include "platform/system_log/system_log.h"
#include "platform/keyboard/tty_keyboard.h"

int main(int argc, char** argv) {
  const trv::CommandLineOutcome cl = trv::ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!cl.run) {
    std::fputs(cl.out.c_str(), stdout);
    std::fputs(cl.err.c_str(), stderr);
    return cl.status;
  }
  if (cl.options.listPorts) {
    std::fputs(trv::ListPorts().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (cl.options.faults) {
    const trv::FaultHistoryOutcome history =
        trv::WriteFaultHistory(cl.options.history, [](std::string_view text) {
          return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
        });
    std::fputs(history.err.c_str(), stderr);
    if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && history.status == 0) {
      std::perror("trv_lk70: standard output");
      return 1;
    }
    return history.status;
  }
  trv::SystemClock clock;
  trv::SerialLine serial(clock);
  trv::TickTimers timers(clock);
  trv::WaitLoop wait(clock, serial, timers);
  trv::NcursesDisplay display;
  trv::Screen screen(&display);
  trv::TtyKeyboard keyboard(clock);
  trv::Platform platform{serial, screen, keyboard, clock, timers, wait};
  if (const char* log = std::getenv("TRV_LK70_TERMLOG"); log != nullptr && *log != '\0')
    platform.terminalLog = log;
  if (const char* log = std::getenv("TRV_LK70_LINELOG"); log != nullptr && *log != '\0') platform.lineLog = log;
  if (const char* limit = std::getenv("TRV_LK70_LINELOG_LIMIT"); limit != nullptr && *limit != '\0' &&
      !trv::LineRecorder::ReadLimit(limit, platform.lineLogLimitBytes))
    std::fprintf(stderr, "TRV_LK70_LINELOG_LIMIT: '%s' is not a size (bytes, or with K or M); 64M is used\n",
                 trv::EscapedText(limit).c_str());
  platform.backgroundFileWrites = true;
  const trv::SyslogFacilityChoice facility =
      trv::ChooseSyslogFacility(std::getenv("TRV_LK70_SYSLOG_FACILITY"));
  std::unique_ptr<trv::SyslogSystemLog> systemLog;
  if (!facility.off) {
    systemLog = std::make_unique<trv::SyslogSystemLog>(facility.facility);
    platform.systemLog = systemLog.get();
    if (facility.unknown)
      systemLog->Write(trv::LogLevel::Warning, "TRV_LK70_SYSLOG_FACILITY names no facility; LOCAL0 is used");
  }
  trv::Console console(platform);
  console.input.WatchOnly(cl.options.monitorOnly || trv::MonitorOnlyAsked(std::getenv("TRV_LK70_MONITOR_ONLY")));
  console.station.Start(std::getenv("TRV_LK70_AGENTX"));
  console.station.StartHttp(std::getenv("TRV_LK70_HTTP"));
  try {
    const int status = console.core.Main();
    console.station.Stop();
    return status;
  } catch (const trv::FatalErrorExit& error) {
    // The terminal first, so that the message lands on the operator's
    // normal screen.
    display.Leave();
    std::fprintf(stderr, "ERROR: %s\n", trv::EscapedText(error.what()).c_str());
    return 1;
  }
}
