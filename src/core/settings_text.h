// The text of trv_lk.ini as people write it: one "key = value" line per
// setting, read by its key, in any order, with or without blanks around the
// "=", CR LF or LF line ends. Blank lines and comment lines (first
// non-blank character "#" or ";") are skipped, and so is a comment after
// the value when a blank stands before it. Keys are read without regard to
// case. Anything else (an unknown key, a key given twice or not at all, a
// value that is no decimal number or lies outside its range) makes the
// whole file unreadable, so that the console never starts with a guess.
#pragma once

#include <string>
#include <string_view>

#include "core/settings.h"

namespace trv {

// Takes the six settings from text into settings (BaudText with
// BaudIndex) and returns "", or returns what cannot be read, naming the
// line, and leaves settings as they were.
std::string ReadSettingsText(std::string_view text, Settings& settings);

}  // namespace trv
