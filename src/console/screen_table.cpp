// The table of screens: every screen the console shows, in one place.
#include <iterator>

#include "console/console.h"
#include "input/key_dispatcher_tables.h"
#include "screens/draw_rules.h"
#include "screens/screen_descriptor.h"

namespace trv {

namespace {

// The legend of the screens that watch the equipment, and of terminal mode
// and the fault log, which are reached from them with the same keys.
constexpr LegendLine kFunctionKeyLegend[] = {
    {26, 1, "<F1> - Status scrn, <F2> - Pre-Selects, <F3> - Comm. scrn, <F4> - Terminal Mode"},
    {27, 12, "<F5> - Fault Log, <F6> - Clear faults, <F7> - Exit program"},
};
// The key-definition screen's own line, on its window's last row, inside
// the frame and below the bar.
constexpr LegendLine kMacroLegend[] = {
    {20, 3, "<Alt>S - Save Key Definition,  <Alt>C - Clear All,  <Alt>X - Exit Screen"},
};

// What shows on a cleared screen is drawn afresh, whatever was drawn before.
void DrawStatus(Console& c) {
  c.screens.InvalidateScreenFields();
  c.screens.ShowStatusScreen();
}
void DrawPreselect(Console& c) {
  c.screens.InvalidateScreenFields();
  c.screens.ShowPreselectScreen();
}
void DrawCommUtil(Console& c) {
  c.screens.InvalidateScreenFields();
  c.screens.ShowCommUtilScreen();
}
void DrawTerminal(Console& c) { c.terminal.ShowTerminalScreen(c.core.ScreenWidth(), c.core.ScreenHeight()); }
void DrawFaultLog(Console& c) { c.faults.ShowFaultLogScreen(); }
void DrawMacros(Console& c) { c.terminal.ShowMacroScreen(c.core.ScreenWidth(), c.core.ScreenHeight()); }

// The selection copies follow the field the new screen selected, and the
// poll cycle starts over for that screen.
void StartSelectionAndPolls(Console& c) {
  c.screens.LoadSelection();
  c.poll.RestartPollCycle();
}

// The single table of a screen repeats the redundant table's run that starts with 1, so a change
// to that run belongs in both.
constexpr FieldRun kStatusRedundant[] = {{0, 0, 5, 1}, {1, 0, 5, 1}, {2, 0, 5, 1}};
constexpr FieldRun kStatusSingle[] = {{1, 0, 5, 1}};
constexpr FieldRun kPreselectRedundant[] = {{1, 0, 12, 6}, {2, 0, 12, 6}};
constexpr FieldRun kPreselectSingle[] = {{1, 0, 12, 6}};
constexpr FieldRun kCommUtilRedundant[] = {{0, 0, 4, 1}, {1, 0, 10, 1}, {2, 0, 10, 1}};
constexpr FieldRun kCommUtilSingle[] = {{1, 0, 10, 1}};

// The single ring comes first, the redundant one second. Both have the same type, so a swapped
// pair would still compile. Each count must be taken from the array beside it.
constexpr SelectionRings kStatusRings{{kStatusSingle, std::size(kStatusSingle)},
                                      {kStatusRedundant, std::size(kStatusRedundant)}};
constexpr SelectionRings kPreselectRings{{kPreselectSingle, std::size(kPreselectSingle)},
                                         {kPreselectRedundant, std::size(kPreselectRedundant)}};
constexpr SelectionRings kCommUtilRings{{kCommUtilSingle, std::size(kCommUtilSingle)},
                                        {kCommUtilRedundant, std::size(kCommUtilRedundant)}};
constexpr SelectionRings kNoRings{};

constexpr FieldTable kStatusFields{kStatusFieldsPerDevice, &Screens::Status};
constexpr FieldTable kPreselectFields{kPreselectFieldsPerDevice, &Screens::Preselect, kUnitA,
                                      PreselectBlankWidthOf};
constexpr FieldTable kCommUtilFields{kCommUtilFieldsPerDevice, &Screens::CommUtil};
constexpr FieldTable kNoFields{};

// FindScreen searches by id, so the order of the rows is free. A null after the draw function
// means that entering the screen neither loads a selection nor restarts the poll cycle.
const ScreenDescriptor kScreens[] = {
    {kStatusScreen, "status", DrawStatus, StartSelectionAndPolls, PollSequence::kStatus, kFunctionKeyLegend,
     kStatusFields, &kStatusKeys, kStatusRings},
    {kPreselectScreen, "pre-select", DrawPreselect, StartSelectionAndPolls, PollSequence::kPreselect,
     kFunctionKeyLegend, kPreselectFields, &kFieldScreenKeys, kPreselectRings},
    {kCommUtilScreen, "comm/util", DrawCommUtil, StartSelectionAndPolls, PollSequence::kCommUtil,
     kFunctionKeyLegend, kCommUtilFields, &kFieldScreenKeys, kCommUtilRings},
    {kTerminalScreen, "terminal mode", DrawTerminal, nullptr, PollSequence::kNone, kFunctionKeyLegend, kNoFields,
     &kTerminalKeys, kNoRings},
    {kFaultLogScreen, "fault log", DrawFaultLog, nullptr, PollSequence::kNone, kFunctionKeyLegend, kNoFields,
     &kFaultLogKeys, kNoRings},
    {kMacroScreen, "key definitions", DrawMacros, nullptr, PollSequence::kNone, kMacroLegend, kNoFields,
     &kMacroKeys, kNoRings},
};
// This compares the number of rows only: with an id given twice it would still hold, and
// FindScreen would return the first of the two.
static_assert(std::size(kScreens) == kLastScreen, "one descriptor per screen id, 1 to kLastScreen");

}  // namespace

// Null for an id without a row; the callers below each test for it. The pointer stays valid, as
// the table is static.
const ScreenDescriptor* FindScreen(int screenId) {
  for (const ScreenDescriptor& d : kScreens)
    if (d.id == screenId) return &d;
  return nullptr;
}

// For kStatusScreen this gives the three runs of kStatusRedundant when redundant is true, else the
// one of kStatusSingle. kTerminalScreen has empty rings and gives null, as an unknown id does, so
// callers need a single test.
const SelectionRing* SelectionRingOf(int screenId, bool redundant) {
  const ScreenDescriptor* d = FindScreen(screenId);
  if (d == nullptr) return nullptr;
  const SelectionRing& ring = redundant ? d->rings.redundant : d->rings.single;
  return ring.count > 0 ? &ring : nullptr;
}

// An unknown id counts as a screen that does not poll, so a time-out or a reconnection there moves
// no device's turn.
bool IsPollingScreen(int screenId) {
  const ScreenDescriptor* d = FindScreen(screenId);
  return d != nullptr && d->Polls();
}

PollSequence PollSequenceOf(int screenId) {
  const ScreenDescriptor* d = FindScreen(screenId);
  return d != nullptr ? d->polls : PollSequence::kNone;
}

// An unknown id returns before the screen is cleared, leaving the present screen and its request
// as they were.
void ShowScreen(Console& c, int screenId) {
  const ScreenDescriptor* d = FindScreen(screenId);
  if (d == nullptr) return;
  c.screen().ClearScreen();
  // This comes before drawing, so that drawing code asking for the screen id gets the new one. It
  // also abandons the request out: when the same screen is shown again the ids match, and only
  // that mark makes TakeReply drop the old poll's reply.
  c.core.ChangeScreen(screenId);
  d->draw(c);
  // Runs after the draw function, since the selection copies are loaded from the field that the
  // new screen has selected.
  if (d->entered != nullptr) d->entered(c);
}

// Defined here because the table is local to this file. The number of lines comes from the
// screen's own legend: one for the key definitions, two for the others.
void Screens::DrawKeyLegend(int screenId) {
  const ScreenDescriptor* d = FindScreen(screenId);
  if (d == nullptr) return;
  for (const LegendLine& line : d->legend) WriteAt(line.row, line.column, line.text);
}

}  // namespace trv
