// Texts from outside the program (environment values, paths, what a device
// or a file sent) on their way to standard error, the journal or the system
// log: a control character there could end the line and forge the next one,
// or drive the reader's terminal (set its title, move its cursor). Each
// such text goes through EscapedText on its way out.
#pragma once

#include <string>
#include <string_view>

namespace trv {

// text with every control character (C0, DEL, C1), every byte that is not
// part of valid UTF-8, and the backslash itself written as \xNN ("\\" for
// the backslash), so that the result is one line and reads back unambiguously.
// Printable ASCII and valid UTF-8 (a path in the operator's language) stay
// as they are; keepTabs leaves TAB alone where it separates fields.
std::string EscapedText(std::string_view text, bool keepTabs = false);

}  // namespace trv
