/*
 * Turns a PSF console font file into glyph bitmaps and a map from code point to glyph number. Load
 * reads the file into memory, takes the glyph count and offsets from whichever of the two header
 * forms matches, copies the bitmaps and then walks the Unicode table behind them. Glyph only looks
 * up that result and does not go back to the file.
 */
#include "platform/picture/psf_font.h"

#include <zlib.h>

#include <cstring>

namespace trv {

namespace {

constexpr int kGlyphRows = 16;

std::optional<std::vector<uint8_t>> ReadWhole(const std::string& path) {
  gzFile f = gzopen(path.c_str(), "rb");  // reads plain files as they are
  if (f == nullptr) return std::nullopt;
  std::vector<uint8_t> data;
  uint8_t chunk[8192];
  int n;
  while ((n = gzread(f, chunk, sizeof chunk)) > 0) {
    data.insert(data.end(), chunk, chunk + n);
    if (data.size() > (16u << 20)) break;  // no console font is this big
  }
  // n is 0 only when the loop reached the end of the data; a read error leaves it negative and the
  // size limit leaves it positive, so both are refused.
  const bool ok = n == 0;
  gzclose(f);
  if (!ok) return std::nullopt;
  return data;
}

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

std::optional<PsfFont> PsfFont::Load(const std::string& path) {
  auto read = ReadWhole(path);
  if (!read) return std::nullopt;
  const std::vector<uint8_t>& d = *read;
  PsfFont font;
  std::size_t glyphsAt = 0, tableAt = 0;
  bool hasTable = false, psf2 = false;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    const uint8_t mode = d[2], charSize = d[3];
    if (charSize != kGlyphRows) return std::nullopt;
    font.glyphCount_ = (mode & 0x01) ? 512 : 256;
    hasTable = (mode & 0x06) != 0;
    glyphsAt = 4;
  } else if (d.size() >= 32 && Le32(&d[0]) == 0x864ab572u) {
    const uint32_t headerSize = Le32(&d[8]), flags = Le32(&d[12]), length = Le32(&d[16]);
    const uint32_t charSize = Le32(&d[20]), height = Le32(&d[24]), width = Le32(&d[28]);
    if (width != 8 || height != kGlyphRows || charSize != kGlyphRows) return std::nullopt;
    // Keeps bitmapBytes at or below 65536 * 16, which is 1 MiB.
    if (length > 65536) return std::nullopt;
    font.glyphCount_ = length;
    hasTable = (flags & 1) != 0;
    glyphsAt = headerSize;
    psf2 = true;
  } else {
    return std::nullopt;
  }
  const std::size_t bitmapBytes = font.glyphCount_ * kGlyphRows;
  // The offset is compared first because the unsigned subtraction would wrap if the header size
  // pointed past the end.
  if (glyphsAt > d.size() || d.size() - glyphsAt < bitmapBytes) return std::nullopt;
  font.bitmaps_.assign(d.begin() + static_cast<long>(glyphsAt),
                       d.begin() + static_cast<long>(glyphsAt + bitmapBytes));
  tableAt = glyphsAt + bitmapBytes;

  if (!hasTable) {
    // Without a table, glyph n is the character n.
    for (std::size_t g = 0; g < font.glyphCount_; ++g) font.glyphOf_.emplace(static_cast<char32_t>(g), g);
    return font;
  }
  std::size_t g = 0, i = tableAt;
  if (!psf2) {
    // 16-bit entries; 0xFFFE starts sequences (skipped), 0xFFFF ends a glyph.
    bool inSequence = false;
    while (i + 1 < d.size() && g < font.glyphCount_) {
      const uint16_t u = static_cast<uint16_t>(d[i] | d[i + 1] << 8);
      i += 2;
      if (u == 0xFFFF) {
        ++g;
        inSequence = false;
      } else if (u == 0xFFFE) {
        inSequence = true;
      } else if (!inSequence) {
        // emplace keeps an existing entry, so the first glyph that lists a code point wins.
        font.glyphOf_.emplace(u, g);
      }
    }
  } else {
    // UTF-8 entries; 0xFE starts sequences, 0xFF ends a glyph.
    bool inSequence = false;
    while (i < d.size() && g < font.glyphCount_) {
      const uint8_t b = d[i];
      if (b == 0xFF) {
        ++g;
        inSequence = false;
        ++i;
        continue;
      }
      if (b == 0xFE) {
        inSequence = true;
        ++i;
        continue;
      }
      // Continuation bytes expected after this lead byte; -1 marks a stray continuation byte (0x80
      // to 0xBF), which is skipped.
      int need = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
      if (need < 0 || i + static_cast<std::size_t>(need) >= d.size()) {
        ++i;
        continue;
      }
      // The mask keeps the lead byte's payload bits. For E2 94 80, need is 2 and 0xE2 & 0x0F gives
      // 2; the next byte makes it 0x94 and the last 0x2500.
      char32_t u = need == 0 ? b : static_cast<char32_t>(b & (0x3F >> need));
      std::size_t k = 1;
      for (; k <= static_cast<std::size_t>(need) && i + k < d.size(); ++k) u = (u << 6) | (d[i + k] & 0x3F);
      i += k;
      if (!inSequence) font.glyphOf_.emplace(u, g);
    }
  }
  return font;
}

// The pointer leads into bitmaps_, so it is valid only while this font exists and its bitmaps are
// unchanged.
const uint8_t* PsfFont::Glyph(char32_t u) const {
  const auto it = glyphOf_.find(u);
  if (it == glyphOf_.end() || it->second >= glyphCount_) return nullptr;
  return &bitmaps_[it->second * kGlyphRows];
}

}  // namespace trv
