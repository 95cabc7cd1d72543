// The layout of the simulator's help texts: a usage line, then its text
// from a fixed column, continued lines indented to that column, no line
// wider than 80 columns.
#pragma once

#include <cstddef>
#include <string>

namespace lk70sim {

// usage, then text (lines separated by '\n') from column; a usage that
// reaches the column takes a line of its own; a line of text that would
// pass column 80 goes on at the column on the next line, cut at a blank.
std::string HelpEntry(const std::string& usage, const char* text, std::size_t column);

}  // namespace lk70sim
