// The dispatcher's key tables and the actions they name.
#include "input/key_dispatcher_tables.h"

#include <array>
#include <iterator>

#include "console/console.h"
#include "platform/keyboard/keyboard.h"

namespace trv {

namespace {

// These are byte values, not scan codes: KeyDispatcher looks them up in the ordinary rows when the
// first byte read is not 0. The scan:: keys follow a 0 byte and are looked up in the shared and
// extended rows.
constexpr int kSpace = 32, kBackspace = 8, kTab = 9, kEnter = 13, kEscape = 27;

// Each action takes the key because KeyBinding::action has one signature. SendMacro is the one
// action here that reads it, as its row covers a range of keys.
void ToStatus(Console& c, int) { ShowScreen(c, kStatusScreen); }
void ToPreselect(Console& c, int) { ShowScreen(c, kPreselectScreen); }
void ToCommUtil(Console& c, int) { ShowScreen(c, kCommUtilScreen); }
void ToTerminal(Console& c, int) { ShowScreen(c, kTerminalScreen); }
void ToFaultLog(Console& c, int) { ShowScreen(c, kFaultLogScreen); }

void ClearFaults(Console& c, int) {
  c.screens.ClearFaultLatches();
  c.poll.RecheckFaults();
}

void Exit(Console& c, int) { c.core.RequestExit(); }

void FirstField(Console& c, int) { c.input.SelectFirstField(); }
// MoveSelectionUp only moves the selection and the cursor, so FieldUp and FieldDown must load the
// newly selected field themselves. SelectFirstField and SelectNextDevice already end with
// LoadSelection.
void FieldUp(Console& c, int) {
  c.input.MoveSelectionUp();
  c.screens.LoadSelection();
}
void FieldDown(Console& c, int) {
  c.input.MoveSelectionDown();
  c.screens.LoadSelection();
}
void EntryLeft(Console& c, int) { c.input.MoveEntryLeft(); }
void EntryRight(Console& c, int) { c.input.MoveEntryRight(); }
void NextDevice(Console& c, int) { c.input.SelectNextDevice(); }
void Step(Console& c, int) { c.input.StepFieldValue(); }
void Type(Console& c, int) { c.input.TypeCharacter(); }
void Backspace(Console& c, int) { c.input.BackspaceInField(); }
void Confirm(Console& c, int) { c.input.ConfirmField(); }
void Cancel(Console& c, int) { c.input.CancelField(); }

void ChoiceUp(Console& c, int) { c.terminal.MoveChoiceMark(true); }
void ChoiceDown(Console& c, int) { c.terminal.MoveChoiceMark(false); }
void OpenBaud(Console& c, int) { c.input.OpenBaudChoice(); }
void OpenParity(Console& c, int) { c.input.OpenParityChoice(); }
// One line goes out whichever branch runs: both confirm methods write the choice's command, call
// TransmitTerminalLine themselves and then close the choice, so transmitting after them would send
// twice.
void TerminalEnter(Console& c, int) {
  if (c.terminal.BaudChoiceOpen())
    c.input.ConfirmBaudChoice();
  else if (c.terminal.ParityChoiceOpen())
    c.input.ConfirmParityChoice();
  else
    c.input.TransmitTerminalLine();
}
// The character comes from keyBuffer_, which KeyDispatcher fills before the action runs, not from
// the key argument.
void TerminalType(Console& c, int) { c.input.TerminalTypeCharacter(); }
void TerminalBack(Console& c, int) { c.terminal.EraseLineCharacter(); }

void ToMacros(Console& c, int) {
  // A choice left open in terminal mode would keep EditActive set, and with
  // it Alt+X and F4 could never leave the key-definition screen: it ends
  // here unsent.
  if (c.terminal.CloseChoice()) c.core.CloseEntry();
  ShowScreen(c, kMacroScreen);
}
void SaveMacros(Console& c, int) { c.terminal.SaveKeyMacros(); }
void ResetMacros(Console& c, int) { c.input.ResetAllMacros(); }
// Alt+1 .. Alt+9 send macros 1 .. 9, Alt+0 macro 0.
// A macro that ends with "^M" goes out at once.
void SendMacro(Console& c, int scanCode) {
  // Alt+0 ends the range of scan codes that starts at Alt+1, so it is mapped to 0 by name. The
  // other digits count from Alt1: Alt+3 is Alt1 + 2 and gives 2 + 1 = 3.
  if (c.terminal.TypeKeyMacro(scanCode == scan::Alt0 ? 0 : scanCode - scan::Alt1 + 1))
    c.input.TransmitTerminalLine();
}
void MacroUp(Console& c, int) { c.terminal.SelectPreviousMacro(); }
void MacroDown(Console& c, int) { c.terminal.SelectNextMacro(); }
void MacroLeft(Console& c, int) { c.terminal.MoveMacroCursorLeft(); }
void MacroRight(Console& c, int) { c.terminal.MoveMacroCursorRight(); }
void MacroErase(Console& c, int) { c.terminal.EraseMacroCharacter(); }
void MacroStore(Console& c, int) { c.terminal.StoreMacroText(); }

void NewerFault(Console& c, int) { c.faults.SelectNewerFault(); }
void OlderFault(Console& c, int) { c.faults.SelectOlderFault(); }
void ClearFault(Console& c, int) { c.faults.ClearSelectedFault(); }
void ClearEveryFault(Console& c, int) { c.faults.ClearAllFaults(); }

// Every screen id, 1 to kLastScreen: a new screen takes the shared keys.
constexpr ScreenSet EveryScreen() {
  ScreenSet every;
  for (int id = 1; id <= kLastScreen; ++id) every.Add(id);
  return every;
}
constexpr ScreenSet kAllScreens = EveryScreen();
constexpr ScreenSet kAllButMacros = kAllScreens.Without(kMacroScreen);

template <std::size_t N>
constexpr KeyRows RowsOf(const KeyBinding (&rows)[N]) {
  // KeyRows keeps a pointer to the rows, not a copy, so the table must outlive it; the tables here
  // are namespace constants. N is deduced, so the count follows when a row is added.
  return KeyRows{rows, N};
}
template <std::size_t N>
constexpr KeyRows RowsOf(const std::array<KeyBinding, N>& rows) {
  return KeyRows{rows.data(), N};
}

// One screen's rows followed by rows it shares with others.
template <std::size_t N, std::size_t M>
constexpr std::array<KeyBinding, N + M> Join(const KeyBinding (&first)[N], const KeyBinding (&then)[M]) {
  // The rows of first keep the lower indexes, and Find takes the first row whose key and guard
  // match, so a screen's own row wins over a shared one. For kStatusExtended N is 1 and M is 5: F6
  // lands at index 0 and Home at index 1.
  std::array<KeyBinding, N + M> rows{};
  for (std::size_t i = 0; i < N; ++i) rows[i] = first[i];
  for (std::size_t i = 0; i < M; ++i) rows[N + i] = then[i];
  return rows;
}

// ---- The status, pre-select and comm/util screens: select, step, type ----
constexpr KeyBinding kFieldExtended[] = {
    {scan::Home, scan::Home, KeyGuard::NoEntryOpen, FirstField},
    {scan::Up, scan::Up, KeyGuard::NoEntryOpen, FieldUp},
    {scan::Down, scan::Down, KeyGuard::NoEntryOpen, FieldDown},
    {scan::Left, scan::Left, KeyGuard::None, EntryLeft},
    {scan::Right, scan::Right, KeyGuard::None, EntryRight},
};
// Space has two rows whose guards part on the entry column: at column 1 it steps the value, beyond
// it a blank is typed. Tab during an open entry is listed but refused by its guard, so it is
// ignored and does not fall through to kFieldOtherByte. Enter waits for the line, while Space
// waits only when the selected field sets the PC line's speed or parity.
constexpr KeyBinding kFieldOrdinary[] = {
    {kSpace, kSpace, KeyGuard::NothingTyped, Step, kChanges, KeyLine::WaitsOnPcLine},
    {kSpace, kSpace, KeyGuard::SomethingTyped, Type, kChanges},
    {kBackspace, kBackspace, KeyGuard::None, Backspace},
    {kTab, kTab, KeyGuard::NoEntryOpen, NextDevice},
    {kEnter, kEnter, KeyGuard::None, Confirm, kChanges, KeyLine::Waits},
    {kEscape, kEscape, KeyGuard::None, Cancel},
};
// Every ordinary key not listed above is typed into the field.
constexpr KeyBinding kFieldOtherByte[] = {
    {kAnyByte, kAnyByte, KeyGuard::None, Type, kChanges},
};
// F6 changes nothing in the sense of the changes flag, so a watching console may use it too, but
// the fault re-check needs a free line.
constexpr KeyBinding kStatusOnlyExtended[] = {
    {scan::F6, scan::F6, KeyGuard::NoEntryOpen, ClearFaults, kChangesNothing, KeyLine::Waits},
};
constexpr auto kStatusExtended = Join(kStatusOnlyExtended, kFieldExtended);

// ---- Terminal mode: a line to the equipment, its speed and parity, macros ----
constexpr KeyBinding kTerminalExtended[] = {
    {scan::Up, scan::Up, KeyGuard::ChoiceOpen, ChoiceUp, kChangesNothing, KeyLine::Waits},
    {scan::Down, scan::Down, KeyGuard::ChoiceOpen, ChoiceDown, kChangesNothing, KeyLine::Waits},
    {scan::AltB, scan::AltB, KeyGuard::None, OpenBaud, kChanges, KeyLine::Waits},
    {scan::AltP, scan::AltP, KeyGuard::None, OpenParity, kChanges, KeyLine::Waits},
    {scan::AltK, scan::AltK, KeyGuard::None, ToMacros},
    {scan::Alt1, scan::Alt0, KeyGuard::None, SendMacro, kChanges, KeyLine::Waits},
};
// Tab, Space and Escape have no row here and so reach kLineOtherByte as typed characters. Enter is
// marked as a change because each branch of TerminalEnter sends a line; Backspace only edits the
// unsent one.
constexpr KeyBinding kTerminalOrdinary[] = {
    {kBackspace, kBackspace, KeyGuard::None, TerminalBack},
    {kEnter, kEnter, KeyGuard::None, TerminalEnter, kChanges, KeyLine::Waits},
};
// Typed into the terminal line or the macro being defined.
constexpr KeyBinding kLineOtherByte[] = {
    {kAnyByte, kAnyByte, KeyGuard::None, TerminalType, kChanges},
};

// ---- The fault log: browse and clear; it takes no typing ----
constexpr KeyBinding kFaultLogExtended[] = {
    {scan::F8, scan::F8, KeyGuard::None, ClearFault, kChanges},
    {scan::F9, scan::F9, KeyGuard::None, ClearEveryFault, kChanges},
    {scan::Up, scan::Up, KeyGuard::None, NewerFault},
    {scan::Down, scan::Down, KeyGuard::None, OlderFault},
};

// ---- The key-definition screen ----
constexpr KeyBinding kMacroExtended[] = {
    {scan::Up, scan::Up, KeyGuard::None, MacroUp},
    {scan::Down, scan::Down, KeyGuard::None, MacroDown},
    {scan::Left, scan::Left, KeyGuard::None, MacroLeft},
    {scan::Right, scan::Right, KeyGuard::None, MacroRight},
    {scan::AltS, scan::AltS, KeyGuard::None, SaveMacros, kChanges},
    {scan::AltC, scan::AltC, KeyGuard::None, ResetMacros, kChanges},
};
// Backspace is a change here, unlike in terminal mode, because it edits a macro. Neither row waits
// for the line, since defining a macro sends nothing.
constexpr KeyBinding kMacroOrdinary[] = {
    {kBackspace, kBackspace, KeyGuard::None, MacroErase, kChanges},
    {kEnter, kEnter, KeyGuard::None, MacroStore, kChanges},
};

}  // namespace

// The keys that move between screens and end the program. F4 and Alt+X
// leave the key-definition screen; the others are not taken there.
const SharedKeyBinding kSharedKeyTable[] = {
    {kAllButMacros, {scan::F1, scan::F1, KeyGuard::NoEntryOpen, ToStatus}},
    {kAllButMacros, {scan::F2, scan::F2, KeyGuard::NoEntryOpen, ToPreselect}},
    {kAllButMacros, {scan::F3, scan::F3, KeyGuard::NoEntryOpen, ToCommUtil}},
    {kAllScreens, {scan::F4, scan::F4, KeyGuard::NoEntryOpen, ToTerminal}},
    {kAllScreens, {scan::AltX, scan::AltX, KeyGuard::NoEntryOpen, ToTerminal}},
    {kAllButMacros, {scan::F5, scan::F5, KeyGuard::NoEntryOpen, ToFaultLog}},
    {kAllButMacros, {scan::F7, scan::F7, KeyGuard::None, Exit}},
};
// The header declares the table without a size, so the dispatcher's loop relies on this count.
const std::size_t kSharedKeyCount = std::size(kSharedKeyTable);

const ScreenKeys kStatusKeys{RowsOf(kStatusExtended), RowsOf(kFieldOrdinary), RowsOf(kFieldOtherByte)};
const ScreenKeys kFieldScreenKeys{RowsOf(kFieldExtended), RowsOf(kFieldOrdinary), RowsOf(kFieldOtherByte)};
const ScreenKeys kTerminalKeys{RowsOf(kTerminalExtended), RowsOf(kTerminalOrdinary), RowsOf(kLineOtherByte)};
// With no ordinary rows and no other-byte row, FindOrdinary finds nothing for a typed byte, which
// is then ignored.
const ScreenKeys kFaultLogKeys{RowsOf(kFaultLogExtended), KeyRows{}, KeyRows{}};
// kLineOtherByte serves the terminal screen as well; TerminalTypeCharacter picks the macro or the
// terminal line by the screen shown.
const ScreenKeys kMacroKeys{RowsOf(kMacroExtended), RowsOf(kMacroOrdinary), RowsOf(kLineOtherByte)};

}  // namespace trv
