/*
 * Builds a help entry as one string, padding a short usage to the column and ending each line of
 * text with a line break.
 */
#include "help_layout.h"

#include <sstream>

namespace lk70sim {

std::string HelpEntry(const std::string& usage, const char* text, std::size_t column) {
  const std::string indent(column, ' ');
  std::string out = usage;
  out += usage.size() < column ? std::string(column - usage.size(), ' ') : "\n" + indent;
  std::istringstream lines(text);
  bool first = true;
  for (std::string line; std::getline(lines, line); first = false) out += (first ? "" : indent) + line + "\n";
  return out;
}

}  // namespace lk70sim
