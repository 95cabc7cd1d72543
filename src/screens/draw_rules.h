// How one screen entry is drawn: the blank string that clears its place, the
// colour chosen from its text, and the unit written after it. Each draw pass
// is a short table of these rules over ranges of fields.
#pragma once

#include "screens/colour_roles.h"
#include "screens/screen_field.h"

namespace trv {

class Screen;

enum class ColourRule {
  Editable,                   // always the settable-value colour
  Text,                       // always the ordinary text colour
  InactiveIfSlashElseEditable,
  InactiveIfSlashElseText,
  FaultIfFElseInactiveIfSlashElseText,  // fault indicators: "FLT", "N/A", "OK "
};

enum class SuffixRule {
  None,
  Volts,                     // " V"
  CelsiusOrBlanksIfSlash,    // " C", or two blanks over a former " C" for "N/A"
  VoltsOrBlanksIfSlash,      // " V", or two blanks for "N/A"
  VoltsUnlessStartsWithN,    // " V", nothing for "N/A"
};

struct FieldDrawRule {
  int firstField;
  int lastField;
  int blanks;  // width of the blank string written first (0: none)
  ColourRule colour;
  SuffixRule suffix;
};

// The colour index a rule gives for a value text.
int ColourFor(const ColourRoles& k, ColourRule rule, const FieldValue& value);
// The text written after a value.
const char* SuffixFor(SuffixRule rule, const FieldValue& value);
// Draws one entry if its drawn flag is 0: blanks, value and suffix at its
// place, then marks it drawn. Entries without a value are never drawn.
void DrawEntry(Screen& s, const ColourRoles& k, ScreenField& entry, const FieldDrawRule& rule);

// Blanks that clear a pre-select value of the given field number.
int PreselectBlankWidthOf(int field);

// A short horizontal mark under the first letter of a label, 8 pixels long
// unless given.
struct Mark {
  int x;
  int y;
  int length = 8;
};
void DrawMarks(Screen& s, const ColourRoles& k, const Mark* marks, int count);

}  // namespace trv
