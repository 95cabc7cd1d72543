// Fuzz target: arbitrary replies reach the reply dispatcher under every
// request type, screen, polled device and edit state.
//
// The input is a sequence of records: a request-type byte, a state byte
// (screen, edit state, polled device, legacy identifications) and the reply
// text up to and including its "]" (the rest of the input when no "]"
// follows). Records run one after another on the same console, so that
// sequences (fault latches, "None" pre-selects after values) are reached.
// After every reply no field may hold more than its template's length, the
// receive side must be empty, and the settings must stay in range.
//
// The platform doubles are made once per process and the console is made
// again in their place for each input (a few microseconds), so that every
// input starts from the state after start-up; recorded faults go to a
// folder on tmpfs.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <new>
#include <string>
#include <string_view>

#include "console/console.h"
#include "fuzz_scratch.h"
#include "link/request_catalogue.h"
#include "platform/serial/virtual_serial.h"
#include "platform/keyboard/virtual_keyboard.h"
#include "platform/wait/virtual_wait.h"
#include "replies/reply_head.h"

namespace {

using namespace trv;

// Short and long identifications: the software and model checks read the
// whole text as received, the screen its first 17 characters.
constexpr const char* kIdentifications[] = {"316 SW_1.04", "QBX-316 SW_2.00", "740R SW_1.00", "740K SW_3.1",
                                            "TRV QBX-316R SW_1.02 REV C", "TRV MXU-740 SW_2.10 BAND K"};

void Check(bool ok) {
  if (!ok) std::abort();
}

// Every value within the length its table gave it at the start.
void CheckTable(std::span<const ScreenField> fields, std::span<const ScreenField> initial) {
  Check(fields.size() == initial.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    Check(fields[i].value.size() <= initial[i].value.Limit());
    Check(fields[i].hasValue || fields[i].value.empty());
  }
}


// What lives for the whole run: the platform doubles and the room for the
// console.
struct Environment {
  VirtualClock clock;
  VirtualKeyboard keyboard{clock};
  VirtualSerial serial{clock};
  TickTimers timers{clock};
  VirtualWait wait{clock, serial, timers};
  Screen screen{nullptr};
  Platform platform{serial, screen, keyboard, clock, timers, wait, fuzz::ScratchFolder()};
  Console pristine{platform};  // templates and limits as at start
  alignas(Console) unsigned char room[sizeof(Console)];
  Console* console = nullptr;

  Environment() { serial.Open(0, kSerialBufferSize, kSerialBufferSize); }
  // A console as after start-up, on platform doubles put back to their start.
  Console& Fresh() {
    if (console != nullptr) std::destroy_at(console);
    unlink((platform.dataDir / "trv_lk.flt").c_str());
    serial.sent.clear();
    serial.EmptyReceiveBuffer();
    timers.Clear();
    serial.RegisterReceiveCallback(nullptr);
    serial.line = LineSettings{};
    screen.SetVideoMode(18);
    console = std::construct_at(reinterpret_cast<Console*>(room), platform);
    return *console;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Environment* environment = new Environment();
  const Console* pristine = &environment->pristine;
  Screen& screen = environment->screen;
  Console& c = environment->Fresh();
  StoredSettings stored;
  stored.redundant = 1;  // 9600 baud, even parity
  c.settings.Take(stored);

  std::string_view input(reinterpret_cast<const char*>(data), size);
  int records = 0;
  while (input.size() >= 2 && records < 16) {
    ++records;
    const uint8_t requestType = static_cast<uint8_t>(input[0]) % 96;
    const uint8_t state = static_cast<uint8_t>(input[1]);
    input.remove_prefix(2);
    const std::size_t end = input.find(']');
    const std::string_view reply = input.substr(0, end == std::string_view::npos ? input.size() : end + 1);
    input.remove_prefix(reply.size());

    c.link.NotePollAnswered(requestType);
    c.core.ChangeScreen(static_cast<uint8_t>(1 + state % 6));
    if ((state & 0x08) != 0)
      c.core.OpenEntry();
    else
      c.core.CloseEntry();
    c.poll.ServeDevice((state >> 4) % 3);
    if (state & 0x40) {
      for (int d = 0; d < 3; ++d) c.devices.At(d).SetIdentification(kIdentifications[(d + 3 * (state >> 7)) % 6]);
    }
    if (c.core.ScreenId() == kTerminalScreen)
      screen.SetTextWindow(3, 2, 23, 50);
    else screen.SetTextWindow(1, 1, 30, 80);
    c.core.HoldKeys();
    // Every byte reaches the decoders as received, NUL included.
    c.core.reception.Reset();
    c.core.reception.Feed(reply);
    const std::string_view received = c.core.reception.Text();

    // The head check on the frame this request type sends: a reply it takes
    // starts within the reply.
    if (const std::optional<RequestInfo> request = FindRequest(requestType)) {
      std::string frame = "<" + std::to_string(1 + c.poll.PollDevice()) + "/" + std::string(request->word);
      const ReplyHeadVerdict verdict = CheckReplyHead(received, frame);
      Check(!verdict.answers || verdict.headStart < received.size() || received.empty());
    }

    const bool pollBranch = c.core.ScreenId() != kTerminalScreen && !c.core.EditActive();
    c.replies.DispatchReply(received);
    c.core.EndFieldEdit();
    c.core.reception.Reset();

    if (pollBranch) Check(!c.core.KeyboardHeld() && c.link.CommandFrame().empty());
    CheckTable(c.screens.StatusFieldTable(), pristine->screens.StatusFieldTable());
    CheckTable(c.screens.PreselectFieldTable(), pristine->screens.PreselectFieldTable());
    CheckTable(c.screens.CommUtilFieldTable(), pristine->screens.CommUtilFieldTable());
    for (const DeviceState& d : c.devices) Check(d.StatusText().size() <= 17);
    Check(c.settings.BaudIndex() <= 6 && c.settings.ParityIndex() <= 2);
    Check(BaudTextOf(c.settings.BaudIndex()) != nullptr &&
          c.settings.BaudText() == BaudTextOf(c.settings.BaudIndex()));
    for (int d = 1; d <= 2; ++d)
      for (int f : {0, 3}) Check(c.screens.Status(d, f).width == 7 || c.screens.Status(d, f).width == 8);
  }
  return 0;
}
