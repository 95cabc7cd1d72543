// Fuzz target: whatever a terminal (or a line noise on a serial console)
// sends, with whatever pauses, the key decoder gives a well-formed PC key
// stream: ordinary bytes 1 to 255, and every 0 followed by a scan code the
// console knows; nothing is held for ever.
//
// Input: the first byte picks the terminfo entry and the encoding; then
// pairs of (pause, byte), the pause in steps of 50 ms (0 to 255 steps).
#include <cstdint>
#include <cstdlib>

#include "platform/keyboard/key_decoder.h"
#include "platform/keyboard/keyboard.h"

namespace {

bool KnownScanCode(int s) {
  using namespace trv::scan;
  if (s >= F1 && s <= F10) return true;
  if (s >= Alt1 && s <= Alt0) return true;
  if (s >= AltQ && s <= AltP) return true;
  if (s >= AltA && s <= AltL) return true;
  if (s >= AltZ && s <= AltM) return true;
  switch (s) {
    case Home: case Up: case PageUp: case Left: case Right: case End: case Down:
    case PageDown: case Insert: case Delete:
      return true;
    default:
      return false;
  }
}

void Check(trv::KeyDecoder& d) {
  while (d.HasKey()) {
    const int k = d.NextKey();
    if (k < 0 || k > 255) std::abort();
    if (k == 0) {
      if (!d.HasKey()) std::abort();  // a scan code always follows its 0
      if (!KnownScanCode(d.NextKey())) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const kTerms[] = {"xterm", "vt100", "linux", "tmux-256color", "screen", "nosuch"};
  const char* term = kTerms[(data[0] & 0x7F) % 6];
  const auto encoding = (data[0] & 0x80) ? trv::KeyDecoder::Encoding::EightBit : trv::KeyDecoder::Encoding::Utf8;
  trv::KeyDecoder decoder(term, encoding);
  int64_t now = 0;
  for (size_t i = 1; i + 1 < size; i += 2) {
    now += static_cast<int64_t>(data[i]) * 50'000'000;
    decoder.Expire(now);
    decoder.Feed(data[i + 1], now);
    Check(decoder);
  }
  const int64_t deadline = decoder.DeadlineNs();
  if (deadline != INT64_MAX) {
    if (deadline > now + trv::KeyDecoder::kSequenceRestNs) std::abort();
    decoder.Expire(deadline);
    if (decoder.Partial()) std::abort();  // nothing is held past its time
  }
  Check(decoder);
  return 0;
}
