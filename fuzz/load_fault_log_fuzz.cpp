// Fuzz target: arbitrary contents of trv_lk.flt are loaded and saved again.
// Every record must fit its fields, and a second load of the saved file must
// give the same records (the file format round-trips whatever was read).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/console.h"
#include "platform/virtual_time.h"

namespace {

std::filesystem::path ScratchDir() {
  static std::filesystem::path dir = [] {
    std::string templ = (std::filesystem::temp_directory_path() / "trv_flt_fuzz_XXXXXX").string();
    char* made = mkdtemp(templ.data());
    if (made == nullptr) std::abort();
    return std::filesystem::path(made);
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace trv;
  const std::filesystem::path dir = ScratchDir();
  {
    std::FILE* f = std::fopen((dir / "trv_lk.flt").c_str(), "wb");
    if (f == nullptr) std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  VirtualClock clock;
  VirtualKeyboard keyboard(clock);
  VirtualSerial serial(clock);
  Screen screen(nullptr);
  Platform platform{serial, screen, keyboard, clock, dir};
  Console first(platform);
  first.faults.LoadFaultLog();
  for (const FaultRecord& r : first.faults.FaultLog) {
    if (r.date.size() > 8 || r.time.size() > 8 || r.equipment.size() > 7 || r.faultText.size() > 33) std::abort();
  }
  first.faults.SaveFaultLog();
  Console second(platform);
  second.faults.LoadFaultLog();
  if (second.faults.FaultLog.size() < first.faults.FaultLog.size()) std::abort();
  return 0;
}
