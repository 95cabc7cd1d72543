// Drawing one entry by its rule, and the short marks under labels.
#include "screens/draw_rules.h"

#include <string_view>

#include "platform/screen/screen.h"

namespace trv {

int ColourFor(const ColourRoles& k, ColourRule rule, const FieldValue& value) {
  const bool slash = value.Contains('/');
  switch (rule) {
    case ColourRule::Editable: return k.EditableColour;
    case ColourRule::Text: return k.TextColour;
    case ColourRule::InactiveIfSlashElseEditable: return slash ? k.InactiveColour : k.EditableColour;
    case ColourRule::InactiveIfSlashElseText: return slash ? k.InactiveColour : k.TextColour;
    case ColourRule::FaultIfFElseInactiveIfSlashElseText:
      if (value.Contains('F')) return k.FaultColour;
      return slash ? k.InactiveColour : k.TextColour;
  }
  return k.TextColour;
}

const char* SuffixFor(SuffixRule rule, const FieldValue& value) {
  switch (rule) {
    case SuffixRule::None: return "";
    case SuffixRule::Volts: return " V";
    // The blanks are as wide as " C", so they erase a unit left from an earlier value.
    case SuffixRule::CelsiusOrBlanksIfSlash: return value.Contains('/') ? "  " : " C";
    case SuffixRule::VoltsOrBlanksIfSlash: return value.Contains('/') ? "  " : " V";
    case SuffixRule::VoltsUnlessStartsWithN: return value.StartsWith("N") ? "" : " V";
  }
  return "";
}

void DrawEntry(Screen& s, const ColourRoles& k, ScreenField& entry, const FieldDrawRule& rule) {
  if (entry.drawn != 0 || !entry.hasValue || entry.row <= 0) return;
  static constexpr std::string_view kBlanks = "                ";
  s.SetTextPosition(entry.row, entry.column);
  if (rule.blanks > 0) {
    s.OutText(kBlanks.substr(0, static_cast<std::size_t>(rule.blanks)));
    s.SetTextPosition(entry.row, entry.column);
  }
  s.SetTextColour(ColourFor(k, rule.colour, entry.value));
  s.OutText(entry.value.view());
  s.OutText(SuffixFor(rule.suffix, entry.value));
  entry.drawn = 1;
}

void DrawMarks(Screen& s, const ColourRoles& k, const Mark* marks, int count) {
  s.SetColour(k.MarkColour);
  for (int i = 0; i < count; ++i) {
    s.MoveTo(marks[i].x, marks[i].y);
    s.LineTo(marks[i].x + marks[i].length - 1, marks[i].y);
  }
}

}  // namespace trv
