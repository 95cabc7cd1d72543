// The key dispatcher: one keystroke, routed by the screen shown and by
// whether an entry is open.
//
// The key tables are data: each row names a key (or a range of keys), a
// guard and the action. The shared function keys are looked at first, each
// for the screens it lists, then the rows the screen's descriptor names.
// The first row whose key and guard match acts. A key that some row lists
// for the screen but whose guards all fail is consumed and ignored; an
// ordinary key that no row lists for the screen is typed (the screen's
// "any other byte" row, if it takes typing).
#include <cstddef>

#include "console/console.h"
#include "input/key_dispatcher_tables.h"
#include "link/line_settings.h"

namespace trv {

namespace {

bool GuardHolds(Console& c, KeyGuard guard) {
  switch (guard) {
    case KeyGuard::None: return true;
    case KeyGuard::NoEntryOpen: return !c.core.EditActive();
    case KeyGuard::ChoiceOpen: return c.terminal.ChoiceOpen();
    case KeyGuard::NothingTyped: return c.screens.selection().EntryColumn() == 1;
    case KeyGuard::SomethingTyped: return c.screens.selection().EntryColumn() > 1;
  }
  return false;
}

// The first row of rows that applies, or nullptr; listed tells whether
// the key is listed there at all (a guard may refuse it).
const KeyBinding* Find(Console& c, KeyRows rows, int key, bool& listed) {
  for (std::size_t i = 0; i < rows.count; ++i) {
    const KeyBinding& b = rows.rows[i];
    if (key < b.firstKey || key > b.lastKey) continue;
    listed = true;
    if (GuardHolds(c, b.guard)) return &b;
  }
  return nullptr;
}

// The screen's own keys; none for an id that is no screen.
ScreenKeys KeysOfScreen(Console& c) {
  const ScreenDescriptor* screen = FindScreen(c.core.ScreenId());
  return screen != nullptr && screen->keys != nullptr ? *screen->keys : ScreenKeys{};
}

// The binding that acts on an ordinary key, or nullptr (ignored). A key
// that the screen lists but whose guards all fail is not typed.
const KeyBinding* FindOrdinary(Console& c, int byte) {
  const ScreenKeys keys = KeysOfScreen(c);
  bool listed = false;
  if (const KeyBinding* b = Find(c, keys.ordinary, byte, listed)) return b;
  if (listed) return nullptr;
  return Find(c, keys.otherBytes, kAnyByte, listed);
}

// The shared function keys first, then the screen's own.
const KeyBinding* FindExtended(Console& c, int scanCode) {
  const int screenId = c.core.ScreenId();
  bool listed = false;
  for (std::size_t i = 0; i < kSharedKeyCount; ++i) {
    const SharedKeyBinding& shared = kSharedKeyTable[i];
    if (!shared.screens.Contains(screenId) || scanCode < shared.binding.firstKey ||
        scanCode > shared.binding.lastKey)
      continue;
    listed = true;
    if (GuardHolds(c, shared.binding.guard)) return &shared.binding;
  }
  return Find(c, KeysOfScreen(c).extended, scanCode, listed);
}

// A console that only watches refuses what would change the equipment or
// the records; it says so, and the key is consumed.
bool Refused(Console& c, const KeyBinding& b) { return b.changes && c.input.MonitorOnly(); }

void Act(Console& c, const KeyBinding& b, int key) {
  if (Refused(c, b)) {
    c.input.RefuseOnWatchingConsole();
    return;
  }
  c.input.ClearRefusalNotice();
  b.action(c, key);
}

bool PcLineFieldSelected(Console& c) {
  const Screens& s = c.screens;
  return c.core.ScreenId() == kCommUtilScreen &&
         (s.selection().SelectedField() == kCommBaudRate || s.selection().SelectedField() == kCommParity) &&
         FacesPcLine(c.settings, s.selection().SelectedDevice());
}

bool Waits(Console& c, const KeyBinding* b) {
  if (b == nullptr || Refused(c, *b)) return false;
  return b->line == KeyLine::Waits || (b->line == KeyLine::WaitsOnPcLine && PcLineFieldSelected(c));
}

}  // namespace

bool Input::NextKeyWaitsForLine() {
  Keyboard& keyboard = c_.platform.keyboard;
  const int first = keyboard.PeekKey(0);
  if (first < 0) return true;
  if (first != 0) {
    return Waits(c_, FindOrdinary(c_, first));
  }
  const int scanCode = keyboard.PeekKey(1);
  // Half a key: the rest is on its way and decides.
  if (scanCode < 0) return true;
  return Waits(c_, scanCode > 0 && scanCode <= 255 ? FindExtended(c_, scanCode) : nullptr);
}

void Input::KeyDispatcher() {
  Keyboard& keyboard = c_.platform.keyboard;
  const int first = keyboard.ReadKey();
  if (first < 0) return;
  lastKeyNs_ = c_.platform.clock.MonotonicNs();
  if (first != 0) {
    keyBuffer_.Assign(std::string_view());
    keyBuffer_.Append(static_cast<char>(first));
    if (const KeyBinding* b = FindOrdinary(c_, first)) Act(c_, *b, first);
    return;
  }
  // An extended key: the scan code follows. A stream that ends after the 0
  // byte leaves nothing to act on.
  const int scanCode = keyboard.KeyWaiting() ? keyboard.ReadKey() : -1;
  if (scanCode <= 0 || scanCode > 255) return;
  keyBuffer_.Assign(std::string_view());
  keyBuffer_.Append(static_cast<char>(scanCode));
  if (const KeyBinding* b = FindExtended(c_, scanCode)) Act(c_, *b, scanCode);
}

}  // namespace trv
