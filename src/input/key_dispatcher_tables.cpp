// The dispatcher's key tables and the actions they name.
#include "input/key_dispatcher_tables.h"

#include <iterator>

#include "core/console.h"
#include "platform/keyboard/keyboard.h"

namespace trv {

namespace {

constexpr int kSpace = 32, kBackspace = 8, kTab = 9, kEnter = 13, kEscape = 27;

void ToStatus(Console& c, int) { ShowScreen(c, kStatusScreen); }
void ToPreselect(Console& c, int) { ShowScreen(c, kPreselectScreen); }
void ToCommUtil(Console& c, int) { ShowScreen(c, kCommUtilScreen); }
void ToTerminal(Console& c, int) { ShowScreen(c, kTerminalScreen); }
void ToFaultLog(Console& c, int) { ShowScreen(c, kFaultLogScreen); }

void ClearFaults(Console& c, int) {
  c.screens.ClearFaultLatches();
  c.poll.FaultRecheckPending = true;
}

void Exit(Console& c, int) { c.core.ExitRequested = true; }

void FirstField(Console& c, int) { c.input.SelectFirstField(); }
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

void ChoiceUp(Console& c, int) { c.input.MoveChoiceMark(true); }
void ChoiceDown(Console& c, int) { c.input.MoveChoiceMark(false); }
void OpenBaud(Console& c, int) { c.input.OpenBaudChoice(); }
void OpenParity(Console& c, int) { c.input.OpenParityChoice(); }
void TerminalEnter(Console& c, int) {
  if (c.input.BaudChoiceOpen)
    c.input.ConfirmBaudChoice();
  else if (c.input.ParityChoiceOpen)
    c.input.ConfirmParityChoice();
  else
    c.input.TransmitTerminalLine();
}
void TerminalType(Console& c, int) { c.input.TerminalTypeCharacter(); }
void TerminalBack(Console& c, int) { c.input.TerminalBackspace(); }

void ToMacros(Console& c, int) { ShowScreen(c, kMacroScreen); }
void SaveMacros(Console& c, int) { c.terminal.SaveKeyMacros(); }
void ResetMacros(Console& c, int) { c.input.ResetAllMacros(); }
// Alt+1 .. Alt+9 send macros 1 .. 9, Alt+0 macro 0.
void SendMacro(Console& c, int scanCode) {
  c.terminal.SendKeyMacro(scanCode == scan::Alt0 ? 0 : scanCode - scan::Alt1 + 1);
}
void MacroUp(Console& c, int) { c.terminal.SelectPreviousMacro(); }
void MacroDown(Console& c, int) { c.terminal.SelectNextMacro(); }
void MacroLeft(Console& c, int) { c.terminal.MoveMacroCursorLeft(); }
void MacroRight(Console& c, int) { c.terminal.MoveMacroCursorRight(); }
void MacroErase(Console& c, int) { c.terminal.EraseMacroCharacter(); }
void MacroStore(Console& c, int) { c.input.StoreMacroText(); }

void NewerFault(Console& c, int) { c.faults.SelectNewerFault(); }
void OlderFault(Console& c, int) { c.faults.SelectOlderFault(); }
void ClearFault(Console& c, int) { c.faults.ClearSelectedFault(); }
void ClearEveryFault(Console& c, int) { c.faults.ClearAllFaults(); }

constexpr ScreenSet kTerminal{kTerminalScreen};
constexpr ScreenSet kFaultLog{kFaultLogScreen};
constexpr ScreenSet kMacros{kMacroScreen};
constexpr ScreenSet kStatus{kStatusScreen};

}  // namespace

const KeyBinding kExtendedKeyTable[] = {
    {scan::F1, scan::F1, kAllButMacros, KeyGuard::NoEntryOpen, ToStatus},
    {scan::F2, scan::F2, kAllButMacros, KeyGuard::NoEntryOpen, ToPreselect},
    {scan::F3, scan::F3, kAllButMacros, KeyGuard::NoEntryOpen, ToCommUtil},
    {scan::F4, scan::F4, kAllScreens, KeyGuard::NoEntryOpen, ToTerminal},
    {scan::AltX, scan::AltX, kAllScreens, KeyGuard::NoEntryOpen, ToTerminal},
    {scan::F5, scan::F5, kAllButMacros, KeyGuard::NoEntryOpen, ToFaultLog},
    {scan::F6, scan::F6, kStatus, KeyGuard::NoEntryOpen, ClearFaults, kChangesNothing, KeyLine::Waits},
    {scan::F7, scan::F7, kAllButMacros, KeyGuard::None, Exit},
    {scan::F8, scan::F8, kFaultLog, KeyGuard::None, ClearFault, kChanges},
    {scan::F9, scan::F9, kFaultLog, KeyGuard::None, ClearEveryFault, kChanges},
    {scan::Home, scan::Home, kDataScreens, KeyGuard::NoEntryOpen, FirstField},
    {scan::Up, scan::Up, kDataScreens, KeyGuard::NoEntryOpen, FieldUp},
    {scan::Up, scan::Up, kTerminal, KeyGuard::ChoiceOpen, ChoiceUp, kChangesNothing, KeyLine::Waits},
    {scan::Up, scan::Up, kFaultLog, KeyGuard::None, NewerFault},
    {scan::Up, scan::Up, kMacros, KeyGuard::None, MacroUp},
    {scan::Down, scan::Down, kDataScreens, KeyGuard::NoEntryOpen, FieldDown},
    {scan::Down, scan::Down, kTerminal, KeyGuard::ChoiceOpen, ChoiceDown, kChangesNothing, KeyLine::Waits},
    {scan::Down, scan::Down, kFaultLog, KeyGuard::None, OlderFault},
    {scan::Down, scan::Down, kMacros, KeyGuard::None, MacroDown},
    {scan::Left, scan::Left, kDataScreens, KeyGuard::None, EntryLeft},
    {scan::Left, scan::Left, kMacros, KeyGuard::None, MacroLeft},
    {scan::Right, scan::Right, kDataScreens, KeyGuard::None, EntryRight},
    {scan::Right, scan::Right, kMacros, KeyGuard::None, MacroRight},
    {scan::AltB, scan::AltB, kTerminal, KeyGuard::None, OpenBaud, kChanges, KeyLine::Waits},
    {scan::AltP, scan::AltP, kTerminal, KeyGuard::None, OpenParity, kChanges, KeyLine::Waits},
    {scan::AltK, scan::AltK, kTerminal, KeyGuard::None, ToMacros},
    {scan::AltS, scan::AltS, kMacros, KeyGuard::None, SaveMacros, kChanges},
    {scan::AltC, scan::AltC, kMacros, KeyGuard::None, ResetMacros, kChanges},
    {scan::Alt1, scan::Alt0, kTerminal, KeyGuard::None, SendMacro, kChanges, KeyLine::Waits},
};
const std::size_t kExtendedKeyCount = std::size(kExtendedKeyTable);

const KeyBinding kOrdinaryKeyTable[] = {
    {kSpace, kSpace, kDataScreens, KeyGuard::NothingTyped, Step, kChanges, KeyLine::WaitsOnPcLine},
    {kSpace, kSpace, kDataScreens, KeyGuard::SomethingTyped, Type, kChanges},
    {kBackspace, kBackspace, kDataScreens, KeyGuard::None, Backspace},
    {kBackspace, kBackspace, kTerminal, KeyGuard::None, TerminalBack},
    {kBackspace, kBackspace, kMacros, KeyGuard::None, MacroErase, kChanges},
    {kTab, kTab, kDataScreens, KeyGuard::NoEntryOpen, NextDevice},
    {kEnter, kEnter, kDataScreens, KeyGuard::None, Confirm, kChanges, KeyLine::Waits},
    {kEnter, kEnter, kTerminal, KeyGuard::None, TerminalEnter, kChanges, KeyLine::Waits},
    {kEnter, kEnter, kMacros, KeyGuard::None, MacroStore, kChanges},
    {kEscape, kEscape, kDataScreens, KeyGuard::None, Cancel},
};
const std::size_t kOrdinaryKeyCount = std::size(kOrdinaryKeyTable);

// Every ordinary key not listed above for the screen is typed; the fault
// log screen takes no typing.
const KeyBinding kOtherByteTable[] = {
    {kAnyByte, kAnyByte, kDataScreens, KeyGuard::None, Type, kChanges},
    {kAnyByte, kAnyByte, kTerminal | kMacros, KeyGuard::None, TerminalType, kChanges},
};
const std::size_t kOtherByteCount = std::size(kOtherByteTable);

}  // namespace trv
