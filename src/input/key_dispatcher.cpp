// The key dispatcher: one keystroke, routed by the screen shown and by
// whether an entry is open.
//
// Both key tables are data: each row names a key (or a range of keys), the
// screens it applies to, a guard and the action. The first row whose key,
// screen and guard all match acts. A key that some row lists for the screen
// but whose guards all fail is consumed and ignored; an ordinary key that no
// row lists for the screen is typed (the "any other byte" row).
#include <cstddef>

#include "core/console.h"
#include "input/key_dispatcher_tables.h"

namespace trv {

namespace {

bool GuardHolds(Console& c, KeyGuard guard) {
  switch (guard) {
    case KeyGuard::None: return true;
    case KeyGuard::NoEntryOpen: return !c.core.EditActive;
    case KeyGuard::ChoiceOpen: return c.input.BaudChoiceOpen || c.input.ParityChoiceOpen;
    case KeyGuard::NothingTyped: return c.screens.EntryColumn == 1;
    case KeyGuard::SomethingTyped: return c.screens.EntryColumn > 1;
  }
  return false;
}

bool OnScreen(const KeyBinding& b, int screenId) {
  return screenId >= 1 && screenId <= 6 && (b.screens & ScreenBit(screenId)) != 0;
}

// Runs the first binding of the table that applies; returns whether the key
// is listed for the screen at all (acted on or refused by a guard).
bool Dispatch(Console& c, const KeyBinding* table, std::size_t count, int key) {
  const int screenId = c.core.ScreenId;
  bool listed = false;
  for (std::size_t i = 0; i < count; ++i) {
    const KeyBinding& b = table[i];
    if (key < b.firstKey || key > b.lastKey || !OnScreen(b, screenId)) continue;
    listed = true;
    if (!GuardHolds(c, b.guard)) continue;
    if (b.changes && c.input.MonitorOnly) {
      c.input.RefuseOnWatchingConsole();
      return true;
    }
    c.input.ClearRefusalNotice();
    b.action(c, key);
    return true;
  }
  return listed;
}

}  // namespace

void Input::KeyDispatcher() {
  Keyboard& keyboard = c_.platform.keyboard;
  const int first = keyboard.ReadKey();
  if (first < 0) return;
  LastKeyNs = c_.platform.clock.MonotonicNs();
  if (first != 0) {
    KeyBuffer.Assign(std::string_view());
    KeyBuffer.Append(static_cast<char>(first));
    if (!Dispatch(c_, kOrdinaryKeyTable, kOrdinaryKeyCount, first))
      Dispatch(c_, kOtherByteTable, kOtherByteCount, kAnyByte);
    return;
  }
  // An extended key: the scan code follows. A stream that ends after the 0
  // byte leaves nothing to act on.
  const int scanCode = keyboard.KeyWaiting() ? keyboard.ReadKey() : -1;
  if (scanCode <= 0 || scanCode > 255) return;
  KeyBuffer.Assign(std::string_view());
  KeyBuffer.Append(static_cast<char>(scanCode));
  Dispatch(c_, kExtendedKeyTable, kExtendedKeyCount, scanCode);
}

}  // namespace trv
