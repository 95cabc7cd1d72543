/*
 * Builds one help entry as text. HelpEntry places the usage and splits the text at its line
 * breaks, then AppendWrapped cuts each line to the room right of the column. The first piece goes
 * without an indent because the padding is already there.
 */
#include "help_layout.h"

#include <sstream>

namespace lk70sim {

namespace {

constexpr std::size_t kWidth = 80;

// line cut at blanks into pieces of at most width characters (a word
// longer than that stays whole).
void AppendWrapped(std::string& out, const std::string& line, const std::string& indent, std::size_t width,
                   bool first) {
  std::size_t at = 0;
  do {
    std::size_t end = line.size();
    if (end - at > width) {
      // The search includes the position just past the width, so a piece may fill it exactly: "ab
      // cd ef" at width 5 gives "ab cd", then "ef".
      end = line.rfind(' ', at + width);
      // No usable blank means a word longer than the width; the cut moves on to the next blank.
      if (end == std::string::npos || end <= at) end = line.find(' ', at + width);
      if (end == std::string::npos) end = line.size();
    }
    out += (first ? "" : indent) + line.substr(at, end - at) + "\n";
    first = false;
    at = end;
    while (at < line.size() && line[at] == ' ') ++at;
  } while (at < line.size());
}

}  // namespace

std::string HelpEntry(const std::string& usage, const char* text, std::size_t column) {
  const std::string indent(column, ' ');
  std::string out = usage;
  out += usage.size() < column ? std::string(column - usage.size(), ' ') : "\n" + indent;
  std::istringstream lines(text);
  bool first = true;
  for (std::string line; std::getline(lines, line); first = false)
    AppendWrapped(out, line, indent, column < kWidth ? kWidth - column : 1, first);
  return out;
}

}  // namespace lk70sim
