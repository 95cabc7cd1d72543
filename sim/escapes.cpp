/*
 * Converts between raw bytes and a printable one-line text. What Escape writes, Unescape turns
 * back into the same bytes.
 */
#include "escapes.h"

#include <cstdio>
#include <cstdlib>

namespace lk70sim {

std::string Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept.
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    if (c == 'r') out += '\r';
    else if (c == 'n') out += '\n';
    else if (c == 't') out += '\t';
    else if (c == 'x' && i + 2 < text.size()) {
      const std::string hex = text.substr(i + 1, 2);
      char* end = nullptr;
      const long v = std::strtol(hex.c_str(), &end, 16);
      if (end == hex.c_str() + hex.size() && hex.size() == 2) {
        out += static_cast<char>(v);
        i += 2;
      } else {
        // Without two hex digits the mark stays as text: "\xZZ" comes out unchanged.
        out += "\\x";
      }
    } else {
      out += c;
    }
  }
  return out;
}

std::string Escape(const std::string& bytes) {
  std::string out;
  // Unsigned, so bytes from 0x80 up do not turn negative and pass for control characters.
  for (unsigned char c : bytes) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\\') out += "\\\\";
    else if (c < 0x20 || c >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace lk70sim
