/*
 * Runs a console's main loop against virtual-time doubles. Start-up is imitated by taking settings
 * directly, configuring the port from them, then preparing the loop. Each timed run publishes its
 * end through a field the clock also reads.
 */
#include "support/rig.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace trv::testing {

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "trv_lk70_test_XXXXXX").string();
  char* made = mkdtemp(templ.data());
  path_ = made ? std::filesystem::path(made) : std::filesystem::temp_directory_path();
}

TempDir::~TempDir() {
  std::error_code ec;
  // Removing entries needs owner write and search permission on the folder, which a test may have
  // taken away.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

Rig::Rig() : console(std::make_unique<Console>(platform)) {
  screen.SetVideoMode(18);
  // Read afresh through this at each call, so a later change of runEndNs takes effect.
  clock.wakeSources.push_back([this] { return runEndNs; });
}

Rig::~Rig() = default;

void Rig::StartAsIfConfigured(bool redundant, int userAddress, int baudIndex, int parityIndex) {
  Settings& s = console->settings;
  StoredSettings stored;
  stored.redundant = redundant ? 1 : 0;
  stored.userAddress = static_cast<int16_t>(userAddress);
  stored.baudIndex = static_cast<uint8_t>(baudIndex);
  stored.parityIndex = static_cast<uint8_t>(parityIndex);
  s.Take(stored);
  s.MarkLoaded(true);
  Core& core = console->core;
  core.ChooseColourRoles();
  serial.Open(0, kSerialBufferSize, kSerialBufferSize);
  static const int kParity[] = {kParityEven, kParityOdd, kParityNone};
  // Index 2 gives no parity with 8 data bits; 0 and 1 give even and odd with 7.
  serial.SetLine(static_cast<uint32_t>(std::atoi(s.BaudText().c_str())), kParity[parityIndex % 3],
                 parityIndex == 2 ? 8 : 7, 2);
  Console* c = console.get();
  serial.RegisterReceiveCallback([c](int port, int ch) { return c->core.OnReceive(port, ch); });
  screen.ClearScreen();
  for (DeviceState& d : console->devices) d.SetIdentification("No Communication");
  core.FillCommFieldsFromSettings();
  core.PrepareMainLoop();
}

void Rig::RunFor(double seconds) {
  // Seconds become nanoseconds: 0.5 adds 500,000,000.
  const int64_t end = clock.MonotonicNs() + static_cast<int64_t>(seconds * 1e9);
  runEndNs = end;
  while (clock.MonotonicNs() < end) {
    if (!console->core.MainLoopPass()) break;
  }
  // Lifts the bound, so a finished run's end limits no later wait.
  runEndNs = INT64_MAX;
}

}  // namespace trv::testing
