// TRV_LK70: the program's entry. It runs without arguments; --help and
// --version answer and end.
//
// It puts the console on the machine's own services: the clock, the serial
// line, the terminal it was started in (screen and keyboard).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/command_line.h"

#include "core/console.h"
#include "core/fatal_error.h"
#include "platform/ncurses_display.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "platform/system_clock.h"
#include "platform/termios_serial.h"
#include "platform/tty_keyboard.h"

int main(int argc, char** argv) {
  const trv::CommandLineOutcome cl = trv::ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!cl.run) {
    std::fputs(cl.out.c_str(), stdout);
    std::fputs(cl.err.c_str(), stderr);
    return cl.status;
  }
  trv::SystemClock clock;
  trv::TermiosSerial serial(clock);
  trv::NcursesDisplay display;
  trv::Screen screen(&display);
  trv::TtyKeyboard keyboard(clock);
  trv::Platform platform{serial, screen, keyboard, clock};
  if (const char* log = std::getenv("TRV_LK70_TERMLOG"); log != nullptr && *log != '\0')
    platform.terminalLog = log;
  trv::Console console(platform);
  try {
    return console.core.Main();
  } catch (const trv::FatalErrorExit& error) {
    // The terminal first, so that the message lands on the operator's
    // normal screen.
    display.Leave();
    std::fprintf(stderr, "ERROR: %s\n", error.what());
    return 1;
  }
}
