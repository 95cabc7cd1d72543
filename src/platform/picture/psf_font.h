// An 8 x 16 console font in PSF form (version 1 or 2, gzip-compressed or
// not), for drawing text cells into pictures of the screen.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace trv {

constexpr const char* kDefaultFontPath = "/usr/share/consolefonts/Unifont-APL8x16.psf.gz";

class PsfFont {
 public:
  // Nothing when the file is missing, unreadable, not PSF, or not 8 x 16.
  static std::optional<PsfFont> Load(const std::string& path);

  // The 16 rows of the glyph for code point u (bit 7 of a row is the
  // leftmost pixel); nullptr when the font has none.
  const uint8_t* Glyph(char32_t u) const;

 private:
  std::vector<uint8_t> bitmaps_;  // 16 bytes per glyph
  std::size_t glyphCount_ = 0;
  std::unordered_map<char32_t, std::size_t> glyphOf_;  // from the font's own table
};

}  // namespace trv
