// The layout of the simulator's help texts: a usage line, then its text
// from a fixed column, continued lines indented to that column.
#pragma once

#include <cstddef>
#include <string>

namespace lk70sim {

// usage, then text (lines separated by '\n') from column; a usage that
// reaches the column takes a line of its own.
std::string HelpEntry(const std::string& usage, const char* text, std::size_t column);

}  // namespace lk70sim
