// Line input with echo for the start-up questions.
#include "console/line_input.h"
#include "console/startup_end.h"

#include <algorithm>

#include "console/console.h"

namespace trv {

bool WaitForKeystroke(Console& c, int64_t deadlineNs) {
  Keyboard& keyboard = c.platform.keyboard;
  Clock& clock = c.platform.clock;
  while (!keyboard.KeyWaiting()) {
    EndStartUpIfRequested(c);
    const int64_t now = clock.MonotonicNs();
    if (now >= deadlineNs || now == INT64_MAX) return false;
    c.screen().Present();
    c.platform.WaitUntil(deadlineNs);
  }
  return true;
}

int ReadKeystroke(Console& c) {
  Keyboard& keyboard = c.platform.keyboard;
  if (!keyboard.KeyWaiting()) return kNoKeystroke;
  const int byte = keyboard.ReadKey();
  if (byte < 0) return kNoKeystroke;
  if (byte != 0) return byte & 0xFF;
  // The scan code follows the 0 at once; take it with its key.
  const int scan = keyboard.KeyWaiting() ? keyboard.ReadKey() : -1;
  return kExtendedKey + (scan < 0 ? 0 : (scan & 0xFF));
}

void Core::ReadAnswerLine() {
  Screen& s = c_.screen();
  Link& link = c_.link;
  const BoundedText<148>& line = link.CommandFrame();
  link.ClearFrame();
  const TextWindow window = s.GetTextWindow();
  const int width = window.right - window.left + 1;
  const int height = window.bottom - window.top + 1;
  const TextPosition start = s.GetTextPosition();
  // The answer stays on screen: it may run on over the following rows but
  // never so far that the window would scroll the questions away.
  const int room = (height - start.row + 1) * width - (start.column - 1) - 1;
  const std::size_t limit =
      std::min<std::size_t>(line.kCapacity, static_cast<std::size_t>(std::max(room, 0)));
  auto placeAt = [&](std::size_t index) {
    const int cell = start.column - 1 + static_cast<int>(index);
    s.SetTextPosition(start.row + cell / width, cell % width + 1);
  };

  for (;;) {
    if (!WaitForKeystroke(c_)) return;  // no more input: as if Enter
    const int key = ReadKeystroke(c_);
    if (key == '\r' || key == '\n') return;
    if (key == '\b' || key == 127) {
      if (line.empty()) continue;
      link.DropLastFrameCharacter();
      placeAt(line.size());
      s.OutText(" ");
      placeAt(line.size());
      continue;
    }
    // Only printable characters make an answer; function keys, other
    // control bytes and characters past the room are not taken.
    if (key < 0x20 || key > 0x7E || line.size() >= limit) continue;
    link.AppendToFrame(static_cast<char>(key));
    s.OutText(std::string_view(line.c_str() + line.size() - 1, 1));
  }
}

}  // namespace trv
