// The pre-select screen: the three stored frequency/attenuation sets of each
// unit, each with its PROG/CLR choice.
#include "platform/screen/screen.h"
#include "screens/draw_rules.h"
#include "screens/screens.h"

namespace trv {

namespace {

// The choice opens each group of six, so it is field 0, 6 and 12.
bool IsProgClrField(int field) { return field % 6 == 0; }

// The second number rises by 112 per pre-select while the text rows rise by 7. Changing the row
// spacing in ResetFieldTables means changing these marks too.
constexpr Mark kUnitAPreselectMarks[] = {{224, 94}, {224, 206}, {224, 318}};
constexpr Mark kUnitBPreselectMarks[] = {{431, 94}, {431, 206}, {431, 318}};

}  // namespace

void Screens::DrawPreselectColumn(int device) {
  Screen& s = screen_;
  const ColourRoles& k = colours_;
  const TextPosition saved = s.GetTextPosition();
  s.SetTextColour(k.EditableColour);
  for (int f = 0; f < kPreselectFieldsPerDevice; ++f) {
    ScreenField& e = Preselect(device, f);
    if (IsProgClrField(f)) {
      DrawEntry(s, k, e, FieldDrawRule{f, f, 0, ColourRule::Editable, SuffixRule::None});
    } else {
      const FieldDrawRule rule{f, f, PreselectBlankWidthOf(f), ColourRule::InactiveIfSlashElseText,
                               SuffixRule::None};
      DrawEntry(s, k, e, rule);
    }
  }
  s.SetTextColour(k.TextColour);
  s.SetTextPosition(saved.row, saved.column);
}

void Screens::ShowPreselectScreen() {
  Screen& s = screen_;
  const ColourRoles& k = colours_;
  const bool redundant = Redundant();
  const int w = facts_.width();
  const int h = facts_.height();
  s.SetTextColour(k.TextColour);
  if (redundant)
    DrawScreenFrame("REDUNDANT CONFIGURATION - PRE-SELECT SCREEN", 18);
  else
    DrawScreenFrame("SINGLE MXU-740 CONFIGURATION - PRE-SELECT SCREEN", 16);

  // Lines between the three pre-selects of a unit.
  s.SetColour(k.FrameColour);
  for (int y : {h / 3 - 8, 3 * h / 5 - 24}) {
    s.MoveTo(w / 3 + 3, y);
    s.LineTo(2 * w / 3 - 5, y);
    if (redundant) {
      s.MoveTo(2 * w / 3, y);
      s.LineTo(w - 5, y);
    }
  }

  static const char* const kHeadings[] = {"PRE-SELECT #1", "PRE-SELECT #2", "PRE-SELECT #3"};
  for (int i = 0; i < 3; ++i) {
    WriteAt(4 + 7 * i, 34, kHeadings[i], k.InactiveColour);
    if (redundant) WriteAt(4 + 7 * i, 60, kHeadings[i], k.InactiveColour);
  }
  if (!redundant) DrawNotInUseColumns();

  auto labels = [&](int device) {
    for (int f = 0; f < kPreselectFieldsPerDevice; ++f) {
      const ScreenField& e = Preselect(device, f);
      if (IsProgClrField(f))
        WriteAt(e.row, e.column - 11, e.label, k.EditableColour);
      else
        WriteAt(e.row, e.column - 6, e.label, k.TextColour);
    }
  };
  labels(kUnitA);
  if (redundant) labels(kUnitB);
  DrawMarks(screen_, colours_, kUnitAPreselectMarks, 3);
  if (redundant) DrawMarks(screen_, colours_, kUnitBPreselectMarks, 3);

  DrawUnitAPreselects();
  if (redundant) DrawUnitBPreselects();

  selection_.MoveToField(kUnitA, 0);
  s.SetTextPosition(6, 40);
  s.SetTextColour(k.TextColour);
}

void Screens::DrawUnitAPreselects() { DrawPreselectColumn(kUnitA); }

void Screens::DrawUnitBPreselects() {
  if (!Redundant()) return;
  DrawPreselectColumn(kUnitB);
}

}  // namespace trv
