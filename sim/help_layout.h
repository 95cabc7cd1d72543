// The layout of the simulator's help texts: a usage line, then its text
// from a fixed column, wrapped at word boundaries so that no line is wider
// than a terminal's 80 columns (79 characters: a character in the last
// column wraps the cursor on many terminals).
#pragma once

#include <cstddef>
#include <string>

namespace lk70sim {

constexpr std::size_t kHelpWidth = 79;

// usage, then text from column, its words filled up to kHelpWidth (a '\n'
// in text is a blank like any other); a usage that reaches the column takes
// a line of its own.
std::string HelpEntry(const std::string& usage, const char* text, std::size_t column);

}  // namespace lk70sim
