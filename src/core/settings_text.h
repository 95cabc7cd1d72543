// The text of trv_lk.ini as people and the station's PCs write it: one
// "key = value" line per setting, read by its key, in any order, with or
// without blanks around the "=", CR LF or LF line ends. Blank lines and
// comment lines (first non-blank character "#" or ";") are skipped, and so
// is a comment after the value when a blank stands before it. Keys are read
// without regard to case. A DOS end-of-file byte (0x1A, left by DOS editors
// and tools) ends the text; setting lines after the sixth are ignored, as
// the PCs' own reader never looked past six lines.
//
// A problem (an unknown key, a key given twice or not at all, a value that
// is no decimal number or lies outside its range) is named, but never stops
// a start: the value is then read as the PCs' reader reads that line where
// that gives a usable value (com_port = 7 is COM1, redundant_flag = 2 the
// single terminal), else it is the value of an empty dialogue answer
// (address 1, 9600 baud), so that a station that restarts unattended always
// starts monitoring.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/settings.h"

namespace trv {

// Takes the six settings from text into settings (BaudText with
// BaudIndex) and returns the problems found, each naming its line and the
// value used instead (none: the file was read as written).
std::vector<std::string> ReadSettingsText(std::string_view text, Settings& settings);

}  // namespace trv
