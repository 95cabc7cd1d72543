#include "help_layout.h"

#include <sstream>

namespace lk70sim {

std::string HelpEntry(const std::string& usage, const char* text, std::size_t column) {
  const std::string indent(column, ' ');
  std::string out = usage;
  std::size_t used = usage.size();
  if (used < column) {
    out += std::string(column - used, ' ');
  } else {
    out += "\n" + indent;
  }
  used = column;
  bool lineEmpty = true;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    for (std::string word; words >> word;) {
      if (!lineEmpty && used + 1 + word.size() > kHelpWidth) {
        out += "\n" + indent;
        used = column;
        lineEmpty = true;
      }
      if (!lineEmpty) {
        out += ' ';
        ++used;
      }
      out += word;
      used += word.size();
      lineEmpty = false;
    }
  }
  return out + "\n";
}

}  // namespace lk70sim
