// Pictures of the console's screens: runs the console against the simulated
// equipment under virtual time, starting from stored settings, and writes
// the screen as a PNG.
//
//   build/screenshot --screen status --config redundant --seconds 20 --out docs/status-redundant.png
//
// Options: --screen status|preselect|commutil|terminal|faultlog|banner
// (default status; banner is the start-up banner), --config redundant|single (default redundant), --seconds N of
// live polling on that screen (default 20), --fault to have unit A report a
// fault part way (always done for the fault log), --font PATH of an 8 x 16
// PSF font, --out PATH (default screen.png).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/console.h"
#include "core/fatal_error.h"
#include "platform/picture/png_writer.h"
#include "platform/screen/screen.h"
#include "platform/serial/virtual_serial.h"
#include "platform/keyboard/virtual_keyboard.h"
#include "platform/wait/virtual_wait.h"
#include "virtual_peer.h"

namespace {

struct Options {
  std::string screen = "status";
  bool redundant = true;
  double seconds = 20.0;
  bool fault = false;
  std::string font = trv::kDefaultFontPath;
  std::string out = "screen.png";
};

// --help asks for it (standard output, status 0); a wrong argument gets it
// on standard error with status 2.
int Usage(std::FILE* to = stderr) {
  std::fprintf(to,
               "usage: screenshot [--screen status|preselect|commutil|terminal|faultlog|banner]\n"
               "                  [--config redundant|single] [--seconds N] [--fault]\n"
               "                  [--font PATH] [--out PATH]\n");
  return to == stdout ? 0 : 2;
}

// The function key that opens the screen, or 0 for the status screen.
int KeyOf(const std::string& screen) {
  if (screen == "status") return 0;
  if (screen == "preselect") return trv::scan::F2;
  if (screen == "commutil") return trv::scan::F3;
  if (screen == "terminal") return trv::scan::F4;
  if (screen == "faultlog") return trv::scan::F5;
  if (screen == "banner") return 0;
  return -1;
}

class ScratchDir {
 public:
  ScratchDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "trv_lk70_shot_XXXXXX").string();
    if (mkdtemp(templ.data()) != nullptr) path_ = templ;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (arg == "--screen" && (v = value())) {
      o.screen = v;
    } else if (arg == "--config" && (v = value())) {
      if (std::strcmp(v, "redundant") != 0 && std::strcmp(v, "single") != 0) return Usage();
      o.redundant = std::strcmp(v, "redundant") == 0;
    } else if (arg == "--seconds" && (v = value())) {
      o.seconds = std::atof(v);
    } else if (arg == "--fault") {
      o.fault = true;
    } else if (arg == "--font" && (v = value())) {
      o.font = v;
    } else if (arg == "--out" && (v = value())) {
      o.out = v;
    } else if (arg == "--help" || arg == "-h") {
      return Usage(stdout);
    } else {
      return Usage();
    }
  }
  const int key = KeyOf(o.screen);
  if (key < 0 || o.seconds < 0) return Usage();
  if (o.screen == "faultlog") o.fault = true;

  ScratchDir dir;
  if (dir.path().empty()) {
    std::fprintf(stderr, "screenshot: cannot make a scratch folder\n");
    return 1;
  }
  std::ofstream(dir.path() / "trv_lk.ini", std::ios::binary)
      << "redundant_flag = " << (o.redundant ? 1 : 0)
      << "\r\nuser_addr = 1\r\ncom_port = 0\r\nuser_br = 0\r\nuser_ps = 0\r\ndisplay_type = 0\r\n";

  trv::VirtualClock clock;
  trv::VirtualKeyboard keyboard{clock};
  trv::VirtualSerial serial{clock};
  trv::Screen screen{nullptr};
  lk70sim::VirtualPeer peer(o.redundant ? lk70sim::Model::Redundant(1) : lk70sim::Model::Single(1));
  serial.SetPeer(&peer);
  trv::TickTimers timers{clock};
  trv::VirtualWait wait{clock, serial, timers};
  trv::Platform platform{serial, screen, keyboard, clock, timers, wait, dir.path()};
  trv::Console console(platform);

  auto runFor = [&](double seconds) {
    const int64_t end = clock.MonotonicNs() + static_cast<int64_t>(seconds * 1e9);
    while (clock.MonotonicNs() < end) {
      if (!console.core.MainLoopPass()) return false;
    }
    return true;
  };

  try {
    if (o.screen == "banner") {
      screen.SetVideoMode(18);
      console.core.ChooseColourRoles();
      console.core.ShowBanner();
      return trv::WriteScreenPng(screen, o.out, o.font) ? 0 : 1;
    }
    keyboard.Type("\r");  // use the stored settings
    int status = 0;
    if (!console.core.StartUp(status)) {
      std::fprintf(stderr, "screenshot: start-up ended with status %d\n", status);
      return 1;
    }
    console.core.PrepareMainLoop();
    // Let every device identify itself and report on the status screen.
    if (!runFor(8.0)) return 1;
    if (o.fault) {
      if (lk70sim::Device* unit = peer.model().Find("A"); unit != nullptr && !unit->faults.empty()) {
        unit->faults[0] = lk70sim::Indicator::Fault;
        if (unit->faults.size() > 3) unit->faults[3] = lk70sim::Indicator::Fault;
      }
      // Fault status is read less often than the operating state: wait
      // for the records (a minute at most).
      const int64_t limit = clock.MonotonicNs() + 60'000'000'000;
      while (console.faults.FaultLog().size() < 2 && clock.MonotonicNs() < limit)
        if (!runFor(0.5)) return 1;
    }
    if (key != 0) keyboard.PressExtended(key, clock.MonotonicNs());
    if (!runFor(o.seconds)) return 1;
  } catch (const trv::FatalErrorExit& e) {
    std::fprintf(stderr, "ERROR: %s\n", e.what());
    return 1;
  }

  if (!trv::WriteScreenPng(screen, o.out, o.font)) {
    std::fprintf(stderr, "screenshot: cannot write %s\n", o.out.c_str());
    return 1;
  }
  std::printf("%s: %s screen, %s configuration, after %.1f s\n", o.out.c_str(), o.screen.c_str(),
              o.redundant ? "redundant" : "single", static_cast<double>(clock.MonotonicNs()) / 1e9);
  return 0;
}
