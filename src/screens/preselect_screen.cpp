// The pre-select screen: the three stored frequency/attenuation sets of each
// unit, each with its PROG/CLR choice.
#include "core/console.h"
#include "screens/draw_rules.h"
#include "screens/screens.h"

namespace trv {

namespace {

bool IsProgClrField(int field) { return field % 6 == 0; }

constexpr Mark kUnitAPreselectMarks[] = {{224, 94}, {224, 206}, {224, 318}};
constexpr Mark kUnitBPreselectMarks[] = {{431, 94}, {431, 206}, {431, 318}};

void DrawUnitPreselects(Console& c, int device) {
  Screens& screens = c.screens;
  Screen& s = c.screen();
  const ColourRoles& k = c.colours;
  const TextPosition saved = s.GetTextPosition();
  const uint8_t savedDevice = screens.SelectedDevice;
  const uint8_t savedField = screens.SelectedField;
  s.SetTextColour(k.EditableColour);
  for (int f = 0; f < kPreselectFieldsPerDevice; ++f) {
    ScreenField& e = screens.Preselect(device, f);
    if (IsProgClrField(f)) {
      DrawEntry(c, e, FieldDrawRule{f, f, 0, ColourRule::Editable, SuffixRule::None});
    } else {
      const FieldDrawRule rule{f, f, PreselectBlankWidthOf(f), ColourRule::InactiveIfSlashElseText,
                               SuffixRule::None};
      DrawEntry(c, e, rule);
    }
  }
  s.SetTextColour(k.TextColour);
  screens.SelectedDevice = savedDevice;
  screens.SelectedField = savedField;
  s.SetTextPosition(saved.row, saved.column);
}

}  // namespace

void Screens::ShowPreselectScreen() {
  Screen& s = c_.screen();
  const ColourRoles& k = c_.colours;
  const bool redundant = c_.settings.Redundant() == 1;
  const int w = c_.core.ScreenWidth;
  const int h = c_.core.ScreenHeight;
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
  DrawMarks(c_, kUnitAPreselectMarks, 3);
  if (redundant) DrawMarks(c_, kUnitBPreselectMarks, 3);

  DrawUnitAPreselects();
  if (redundant) DrawUnitBPreselects();

  SelectedDevice = kUnitA;
  s.SetTextPosition(6, 40);
  SelectedField = 0;
  EntryColumn = 1;
  s.SetTextColour(k.TextColour);
}

void Screens::DrawUnitAPreselects() { DrawUnitPreselects(c_, kUnitA); }

void Screens::DrawUnitBPreselects() {
  if (c_.settings.Redundant() != 1) return;
  DrawUnitPreselects(c_, kUnitB);
}

}  // namespace trv
