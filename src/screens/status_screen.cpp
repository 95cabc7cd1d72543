// The status screen: operating state, fault indicators and maintenance
// readings of the switch unit (left), unit A (middle) and unit B (right).
#include "platform/screen/screen.h"
#include "screens/draw_rules.h"
#include "screens/screens.h"

namespace trv {

namespace {

struct Heading {
  const char* text;
  int row;
  int column;  // switch-unit column; units A and B follow at +26 and +52
};

// A copy for unit A is drawn in both configurations, the other two only in a redundant one. FAULT
// at column 19 therefore appears at 45 for unit A and at 71 for unit B.
constexpr Heading kStatusHeadings[] = {
    {"OPERATING", 4, 4}, {"STATUS", 5, 6},       {"FAULT", 4, 19},
    {"STATUS", 5, 19},   {"MAINTENANCE", 14, 3}, {"STATUS", 15, 6},
};

// Both ends of a range are included. The last range, 10 to 19, is also the one whose latches
// ClearFaultLatches resets for the switch unit, so the two must change together.
constexpr FieldDrawRule kSwitchStatusRules[] = {
    {kSwitchUls, kSwitchAsb, 4, ColourRule::InactiveIfSlashElseEditable, SuffixRule::None},
    {6, 9, 6, ColourRule::Text, SuffixRule::Volts},
    {10, 19, 3, ColourRule::FaultIfFElseInactiveIfSlashElseText, SuffixRule::None},
};

// DrawStatusColumn walks these ranges for both units. kUnitHpv needs a row to itself because its
// suffix rule differs from its neighbours'.
constexpr FieldDrawRule kUnitStatusRules[] = {
    {kUnitUcf, kUnitSel, 6, ColourRule::InactiveIfSlashElseEditable, SuffixRule::None},
    {6, 8, 5, ColourRule::InactiveIfSlashElseText, SuffixRule::CelsiusOrBlanksIfSlash},
    {9, 11, 6, ColourRule::InactiveIfSlashElseText, SuffixRule::VoltsOrBlanksIfSlash},
    {kUnitHpv, kUnitHpv, 6, ColourRule::InactiveIfSlashElseText, SuffixRule::VoltsUnlessStartsWithN},
    {13, 25, 3, ColourRule::FaultIfFElseInactiveIfSlashElseText, SuffixRule::None},
};

// Marks under the labels whose values the space bar steps.
constexpr Mark kSwitchStatusMarks[] = {{24, 110}, {24, 126}, {24, 142}, {24, 158}};
constexpr Mark kUnitAStatusMarks[] = {{232, 126}, {224, 190}};
// The first coordinates are unit A's plus 208 (232 becomes 440, 224 becomes 432), which is the
// 26-column shift at 8 per column.
constexpr Mark kUnitBStatusMarks[] = {{440, 126}, {432, 190}};

}  // namespace

// Matches the text anywhere in the identification, so an empty one gives false.
bool Screens::ShowsHpv(int device) const {
  return facts_.identification(device).find("740R") != std::string_view::npos;
}

// Headings, labels and marks go first, then the values through the same methods that redraw them
// later, and the selection last.
void Screens::ShowStatusScreen() {
  Screen& s = screen_;
  const ColourRoles& k = colours_;
  const bool redundant = Redundant();
  s.SetTextColour(k.TextColour);
  if (redundant)
    DrawScreenFrame("REDUNDANT CONFIGURATION - STATUS SCREEN", 20);
  else
    DrawScreenFrame("SINGLE MXU-740 CONFIGURATION - STATUS SCREEN", 18);

  for (const Heading& h : kStatusHeadings) {
    // WriteAt puts the previous colour back, so the text colour set above stays in force.
    WriteAt(h.row, h.column + 26, h.text, k.InactiveColour);
    if (redundant) {
      WriteAt(h.row, h.column, h.text, k.InactiveColour);
      WriteAt(h.row, h.column + 52, h.text, k.InactiveColour);
    }
  }
  if (!redundant) DrawNotInUseColumns();

  auto labels = [&](int device, int fields) {
    for (int f = 0; f < fields; ++f) {
      if (device != kSwitchUnit && f == kUnitHpv) continue;  // drawn with its value
      const ScreenField& e = Status(device, f);
      // Fields 0 to 5 get the editable colour, the rest the plain one; the rule tables change
      // range at 6 too.
      WriteAt(e.row, e.column - 6, e.label, f <= 5 ? k.EditableColour : k.TextColour);
    }
  };
  if (redundant) {
    labels(kSwitchUnit, 20);
    DrawMarks(screen_, colours_, kSwitchStatusMarks, 4);
  }
  labels(kUnitA, kStatusFieldsPerDevice);
  DrawMarks(screen_, colours_, kUnitAStatusMarks, 2);
  if (redundant) {
    labels(kUnitB, kStatusFieldsPerDevice);
    DrawMarks(screen_, colours_, kUnitBStatusMarks, 2);
  }

  if (redundant) DrawSwitchUnitStatus();
  DrawUnitAStatus();
  if (redundant) DrawUnitBStatus();

  // MoveToField records the selection without moving the cursor, hence the explicit position
  // below.
  selection_.MoveToField(redundant ? kSwitchUnit : kUnitA, 0);
  s.SetTextPosition(7, redundant ? 10 : 35);
  s.SetTextColour(k.TextColour);
}

void Screens::DrawSwitchUnitStatus() {
  if (!Redundant()) return;  // no switch unit to show
  Screen& s = screen_;
  // Drawing moves the cursor, so its place is saved and restored around the loop. The colour is
  // not saved: it ends as TextColour whatever it was before.
  const TextPosition saved = s.GetTextPosition();
  for (const FieldDrawRule& r : kSwitchStatusRules)
    for (int f = r.firstField; f <= r.lastField; ++f) DrawEntry(screen_, colours_, Status(kSwitchUnit, f), r);
  s.SetTextColour(colours_.TextColour);
  s.SetTextPosition(saved.row, saved.column);
}

void Screens::DrawStatusColumn(int device) {
  Screen& s = screen_;
  const TextPosition saved = s.GetTextPosition();
  for (const FieldDrawRule& r : kUnitStatusRules) {
    for (int f = r.firstField; f <= r.lastField; ++f) {
      ScreenField& e = Status(device, f);
      if (f == kUnitHpv) {
        if (!ShowsHpv(device)) continue;  // nothing at its place, drawn flag kept
        // The label is written only while drawn is 0, so this test must come before DrawEntry is
        // handed the entry. Resetting the flag, as InvalidateScreenFields does, brings the label
        // back.
        if (e.drawn == 0) WriteAt(e.row, e.column - 6, e.label, colours_.TextColour);
      }
      DrawEntry(s, colours_, e, r);
    }
  }
  s.SetTextColour(colours_.TextColour);
  s.SetTextPosition(saved.row, saved.column);
}

void Screens::DrawUnitAStatus() { DrawStatusColumn(kUnitA); }

void Screens::DrawUnitBStatus() {
  if (!Redundant()) return;
  DrawStatusColumn(kUnitB);
}

}  // namespace trv
