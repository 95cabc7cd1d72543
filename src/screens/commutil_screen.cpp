// The comm/util screen: each device's address, baud rate and parity, the
// "Acquire Comm?" utility, the front-panel lock and the units' switches.
#include "platform/screen/screen.h"
#include "screens/draw_rules.h"
#include "screens/screens.h"

namespace trv {

namespace {

// Label offset to the left of the value: the labels differ in length.
int LabelOffset(int field) {
  // For a value at column 44, the labels of fields 0 to 2 start at column 32, that of field 3 at
  // 28 and the later ones at 37.
  if (field <= 2) return 12;
  if (field == 3) return 16;
  return 7;
}

constexpr Mark kSwitchCommMarks[] = {{40, 110}, {40, 126}, {24, 158}, {72, 238}};
// In pixels, unlike the text rows and columns of the labels. Unit B's marks are the same ones
// moved 216 to the right, so a label moved in one column needs its mark moved too.
constexpr Mark kUnitACommMarks[] = {{248, 110}, {248, 126}, {232, 158}, {280, 238}, {288, 286},
                                    {288, 302}, {288, 318}, {280, 334}, {288, 366}};
constexpr Mark kUnitBCommMarks[] = {{464, 110}, {464, 126}, {448, 158, 6}, {496, 238}, {504, 286},
                                    {504, 302}, {504, 318}, {496, 334}, {504, 366}};

constexpr FieldDrawRule kSwitchCommRule{0, 4, 5, ColourRule::Editable, SuffixRule::None};
// A unit's value containing a slash, such as "N/A", is drawn in the inactive colour; the switch
// unit's rule has no such case.
constexpr FieldDrawRule kUnitCommRule{0, 10, 6, ColourRule::InactiveIfSlashElseEditable, SuffixRule::None};

}  // namespace

void Screens::DrawCommColumn(int device, const FieldDrawRule& rule) {
  const TextPosition saved = screen_.GetTextPosition();
  for (int f = rule.firstField; f <= rule.lastField; ++f) DrawEntry(screen_, colours_, CommUtil(device, f), rule);
  screen_.SetTextColour(colours_.TextColour);
  screen_.SetTextPosition(saved.row, saved.column);
}

void Screens::ShowCommUtilScreen() {
  Screen& s = screen_;
  const ColourRoles& k = colours_;
  const bool redundant = Redundant();
  const int w = facts_.width();
  const int h = facts_.height();
  s.SetTextColour(k.TextColour);
  if (redundant)
    DrawScreenFrame("REDUNDANT CONFIGURATION - COMM/UTIL SCREEN", 19);
  else
    DrawScreenFrame("SINGLE MXU-740 CONFIGURATION - COMM/UTIL SCREEN", 16);

  // The line between the communication set-up and the utility functions.
  const int y = 4 * h / 9 - 32;
  s.SetColour(k.FrameColour);
  s.MoveTo(w / 3 + 3, y);
  s.LineTo(2 * w / 3 - 5, y);
  if (redundant) {
    s.MoveTo(4, y);
    s.LineTo(w / 3 - 2, y);
    s.MoveTo(2 * w / 3, y);
    s.LineTo(w - 5, y);
  }

  auto headings = [&](int column) {
    WriteAt(4, column, "COMMUNICATION SETUP", k.InactiveColour);
    WriteAt(13, column + 1, "UTILITY FUNCTIONS", k.InactiveColour);
  };
  headings(31);
  if (redundant) {
    headings(5);
    headings(57);
  } else {
    DrawNotInUseColumns();
  }

  auto labels = [&](int device, int lastField) {
    for (int f = 0; f <= lastField; ++f) {
      const ScreenField& e = CommUtil(device, f);
      if (e.hasValue) WriteAt(e.row, e.column - LabelOffset(f), e.label, k.EditableColour);
    }
  };
  if (redundant) labels(kSwitchUnit, 4);
  labels(kUnitA, 10);
  if (redundant) labels(kUnitB, 10);
  if (redundant) DrawMarks(screen_, colours_, kSwitchCommMarks, 4);
  DrawMarks(screen_, colours_, kUnitACommMarks, 9);
  if (redundant) DrawMarks(screen_, colours_, kUnitBCommMarks, 9);

  if (redundant) {
    DrawSwitchUnitComm();
    DrawUnitAComm();
    DrawUnitBComm();
    selection_.MoveToField(kSwitchUnit, 0);
    s.SetTextPosition(6, 18);
  } else {
    DrawUnitAComm();
    selection_.MoveToField(kUnitA, 0);
    s.SetTextPosition(6, 44);
  }
  s.SetTextColour(k.TextColour);
}

void Screens::DrawSwitchUnitComm() {
  if (!Redundant()) return;
  DrawCommColumn(kSwitchUnit, kSwitchCommRule);
}

void Screens::DrawUnitAComm() { DrawCommColumn(kUnitA, kUnitCommRule); }

void Screens::DrawUnitBComm() {
  if (!Redundant()) return;
  DrawCommColumn(kUnitB, kUnitCommRule);
}

// Any device other than the switch unit and unit A is treated as unit B, which draws nothing
// unless the configuration is redundant.
void Screens::DrawCommOfDevice(int device) {
  if (device == kSwitchUnit)
    DrawSwitchUnitComm();
  else if (device == kUnitA)
    DrawUnitAComm();
  else
    DrawUnitBComm();
}

}  // namespace trv
