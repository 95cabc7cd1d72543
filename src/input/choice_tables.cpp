// The space bar: stepping a settable field through its choices.
//
// Each field with choices has a list of (test on the edit copy, new text)
// cases, tried in order; the first that holds gives the new text. A list
// without an "otherwise" case leaves the text alone when none holds.
#include <cstddef>
#include <iterator>
#include <string_view>

#include "console/console.h"
#include "input/field_entry.h"
#include "core/baud_rates.h"
#include "link/line_settings.h"

namespace trv {

namespace {

enum class Test : uint8_t {
  Contains,     // the text contains ch
  FirstIs,      // the first character is ch
  SecondIs,     // the second character is ch
  Otherwise,
};

struct Choice {
  Test test;
  char ch;
  const char* next;
  int8_t parityIndex;  // the program's parity setting that goes with it, or -1
};

enum class Rule : uint8_t { Cases, PreselectNumber };

// Devices and fields as bit sets.
constexpr uint8_t Devices(int a, int b = -1, int c = -1) {
  return static_cast<uint8_t>((1u << a) | (b >= 0 ? 1u << b : 0u) | (c >= 0 ? 1u << c : 0u));
}
constexpr uint16_t Fields(int a, int b = -1, int c = -1) {
  return static_cast<uint16_t>((1u << a) | (b >= 0 ? 1u << b : 0u) | (c >= 0 ? 1u << c : 0u));
}

struct ChoiceRow {
  uint8_t screenId;
  uint8_t devices;
  uint16_t fields;
  Rule rule;
  const Choice* choices;
  std::size_t count;
};

constexpr Choice kSwitchSide[] = {{Test::Contains, 'A', "B", -1}, {Test::Otherwise, 0, "A", -1}};
constexpr Choice kSwitchMode[] = {{Test::Contains, 'T', "MAN ", -1}, {Test::Otherwise, 0, "AUTO", -1}};
constexpr Choice kRfState[] = {
    {Test::SecondIs, 'F', "WRM", -1}, {Test::SecondIs, 'N', "OFF", -1}, {Test::Otherwise, 0, "ON ", -1}};
constexpr Choice kProgramAction[] = {
    {Test::FirstIs, 'N', "PROG", -1}, {Test::FirstIs, 'P', "CLR ", -1}, {Test::Otherwise, 0, "NO  ", -1}};
// 300, 600, ... 19200 and round again.
constexpr Choice kBaudRate[] = {
    {Test::SecondIs, '9', BaudFieldTextOf(300), -1},  {Test::FirstIs, '9', BaudFieldTextOf(19200), -1},
    {Test::FirstIs, '4', BaudFieldTextOf(9600), -1},  {Test::FirstIs, '2', BaudFieldTextOf(4800), -1},
    {Test::FirstIs, '1', BaudFieldTextOf(2400), -1},  {Test::FirstIs, '6', BaudFieldTextOf(1200), -1},
    {Test::FirstIs, '3', BaudFieldTextOf(600), -1},
};
constexpr Choice kParity[] = {
    {Test::FirstIs, 'E', "OD", 1}, {Test::FirstIs, 'O', "NO", 2}, {Test::FirstIs, 'N', "EV", 0}};
constexpr Choice kAcquire[] = {{Test::FirstIs, 'N', "YES", -1}, {Test::Otherwise, 0, "NO ", -1}};
constexpr Choice kLockMode[] = {{Test::FirstIs, 'L', "EN", -1}, {Test::Otherwise, 0, "LK", -1}};
constexpr Choice kSwitchDependence[] = {{Test::FirstIs, 'I', "DEP  ", -1}, {Test::Otherwise, 0, "INDEP", -1}};
constexpr Choice kOnOff[] = {{Test::SecondIs, 'N', "OFF", -1}, {Test::Otherwise, 0, "ON ", -1}};
constexpr Choice kCalibrate[] = {{Test::FirstIs, 'N', "CAL", -1}, {Test::Otherwise, 0, "NO ", -1}};
constexpr Choice kOffOn[] = {{Test::SecondIs, 'F', "ON ", -1}, {Test::Otherwise, 0, "OFF", -1}};

#define CASES(list) Rule::Cases, list, std::size(list)
constexpr ChoiceRow kChoiceTable[] = {
    {kStatusScreen, Devices(0), Fields(kSwitchUls, kSwitchDls), CASES(kSwitchSide)},
    {kStatusScreen, Devices(0), Fields(kSwitchUlm, kSwitchDlm), CASES(kSwitchMode)},
    {kStatusScreen, Devices(1, 2), Fields(kUnitRf), CASES(kRfState)},
    {kStatusScreen, Devices(1, 2), Fields(kUnitSel), Rule::PreselectNumber, nullptr, 0},
    {kPreselectScreen, Devices(1, 2),
     Fields(PreselectProgramField(1), PreselectProgramField(2), PreselectProgramField(3)), CASES(kProgramAction)},
    {kCommUtilScreen, Devices(0, 1, 2), Fields(kCommBaudRate), CASES(kBaudRate)},
    {kCommUtilScreen, Devices(0, 1, 2), Fields(kCommParity), CASES(kParity)},
    {kCommUtilScreen, Devices(0, 1, 2), Fields(kCommAcquire), CASES(kAcquire)},
    {kCommUtilScreen, Devices(0, 1, 2), Fields(kCommLock), CASES(kLockMode)},
    {kCommUtilScreen, Devices(1, 2), Fields(kCommRsw), CASES(kSwitchDependence)},
    {kCommUtilScreen, Devices(1, 2), Fields(kCommLfe, kCommLpe), CASES(kOnOff)},
    {kCommUtilScreen, Devices(1, 2), Fields(kCommClna), CASES(kCalibrate)},
    {kCommUtilScreen, Devices(1, 2), Fields(kCommXfe), CASES(kOffOn)},
};
#undef CASES

// The pre-select numbers tried, in order, from the first character of SEL.
struct PreselectCandidates {
  char current;
  uint8_t programs[3];  // 1..3, 0 = no more
};
constexpr PreselectCandidates kPreselectOrder[] = {
    {'N', {1, 2, 3}}, {'1', {2, 3, 0}}, {'2', {3, 1, 0}}, {'3', {1, 2, 0}}};
constexpr const char* kPreselectTexts[] = {"", "1   ", "2   ", "3   "};

bool Holds(const Choice& choice, const BoundedText<37>& text) {
  switch (choice.test) {
    case Test::Contains: return text.Contains(choice.ch);
    case Test::FirstIs: return text[0] == choice.ch;
    case Test::SecondIs: return text[0] != '\0' && text[1] == choice.ch;
    case Test::Otherwise: return true;
  }
  return false;
}

const ChoiceRow* RowFor(int screenId, int device, int field) {
  if (device < 0 || device > 2 || field < 0 || field > 15) return nullptr;
  for (const ChoiceRow& row : kChoiceTable)
    if (row.screenId == screenId && (row.devices & (1u << device)) && (row.fields & (1u << field))) return &row;
  return nullptr;
}

void StepByCases(Console& c, const ChoiceRow& row) {
  Selection& selection = c.screens.selection();
  const Selection::EditText& edit = selection.EditBuffer();
  for (std::size_t i = 0; i < row.count; ++i) {
    const Choice& choice = row.choices[i];
    if (!Holds(choice, edit)) continue;
    selection.ReplaceEditText(choice.next);
    // The program's own parity follows at once, before anything is sent,
    // when the port stepped is the one the PC's line ends at.
    if (choice.parityIndex >= 0 && FacesPcLine(c.settings, selection.SelectedDevice()))
      c.link.AskForParity(choice.parityIndex);
    return;
  }
}

// SEL: the next pre-select that the unit reports as programmed.
void StepPreselectNumber(Console& c) {
  Screens& s = c.screens;
  Selection& selection = s.selection();
  const int unit = selection.SelectedDevice() == kUnitA ? 0 : 1;
  for (const PreselectCandidates& order : kPreselectOrder) {
    if (selection.EditBuffer()[0] != order.current) continue;
    for (uint8_t program : order.programs) {
      if (program == 0) break;
      if (s.PreselectProgrammed(unit, program - 1)) {
        selection.ReplaceEditText(kPreselectTexts[program]);
        return;
      }
    }
    return;
  }
}

}  // namespace

void Input::StepFieldValue() {
  Screens& s = c_.screens;
  if (s.SelectedEntry() == nullptr) return;
  if (s.selection().EditBuffer().Contains("N/A")) return;
  if (RefusePcLineEntryOnFixedPort()) return;
  BeginFieldEdit();
  const int screenId = c_.core.ScreenId();
  const ChoiceRow* row = RowFor(screenId, s.selection().SelectedDevice(), s.selection().SelectedField());
  if (row == nullptr) {
    // A field without choices takes the blank as a typed character.
    TypeCharacter();
    return;
  }
  if (row->rule == Rule::PreselectNumber)
    StepPreselectNumber(c_);
  else
    StepByCases(c_, *row);
  if (screenId == kCommUtilScreen && s.selection().SelectedField() == kCommAcquire) {
    // The acquisition field is cleared wider than its text first.
    s.PlaceCursorOnSelectedField();
    c_.screen().OutText("      ");
    s.PlaceCursorOnSelectedField();
  } else {
    s.PlaceCursorOnSelectedField();
  }
  WriteEntryText(c_, s.selection().EditBuffer().view());
  s.PlaceCursorOnSelectedField();
}

}  // namespace trv
