// Bytes shown and typed as text: frames in the log and in "frames", bytes
// given to "inject" and in replay files.
#pragma once

#include <string>

namespace lk70sim {

// Decodes "\r", "\n", "\t", "\\" and "\xNN".
std::string Unescape(const std::string& text);
// Shows a frame or reply with its control characters escaped.
std::string Escape(const std::string& bytes);

}  // namespace lk70sim
