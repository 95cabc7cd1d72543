#include "platform/picture/png_writer.h"

#include <png.h>

#include <cstdio>
#include <vector>

#include "core/escaped_text.h"
#include "platform/screen/cp437.h"

namespace trv {

namespace {

constexpr PaletteColour kPcPalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

bool IsBlank(char ch) { return ch == ' ' || ch == '\0' || static_cast<uint8_t>(ch) == 255; }

using Picture = std::vector<uint8_t>;  // one colour index per pixel

void DrawText(const Screen& screen, const PsfFont* font, Picture& picture) {
  for (int row = 1; row <= kTextRows; ++row) {
    for (int column = 1; column <= kTextColumns; ++column) {
      const char ch = screen.CharAt(row, column);
      if (IsBlank(ch)) continue;
      const auto colour = static_cast<uint8_t>(screen.ColourAt(row, column) & 15);
      const int x0 = (column - 1) * kCellWidth, y0 = (row - 1) * kCellHeight;
      const uint8_t* glyph = font ? font->Glyph(Cp437Glyph(static_cast<uint8_t>(ch))) : nullptr;
      if (font && glyph == nullptr) glyph = font->Glyph(U'?');
      for (int y = 0; y < kCellHeight; ++y) {
        for (int x = 0; x < kCellWidth; ++x) {
          const bool on = glyph ? (glyph[y] & (0x80 >> x)) != 0
                                : (x == 0 || x == kCellWidth - 1 || y == 0 || y == kCellHeight - 1);
          if (on) picture[static_cast<size_t>(y0 + y) * kScreenPixelWidth + x0 + x] = colour;
        }
      }
    }
  }
}

}  // namespace

PaletteColour PcPaletteColour(int index) { return kPcPalette[index & 15]; }

bool WriteScreenPng(const Screen& screen, const std::string& path, const std::string& fontPath) {
  Picture picture(static_cast<size_t>(kScreenPixelWidth) * kScreenPixelHeight);
  for (int y = 0; y < kScreenPixelHeight; ++y)
    for (int x = 0; x < kScreenPixelWidth; ++x)
      picture[static_cast<size_t>(y) * kScreenPixelWidth + x] = static_cast<uint8_t>(screen.PixelAt(x, y) & 15);
  const std::optional<PsfFont> font = PsfFont::Load(fontPath);
  if (!font) {
    std::fprintf(stderr, "Font %s could not be read; text cells are drawn as outlines.\n",
                 EscapedText(fontPath).c_str());
  }
  DrawText(screen, font ? &*font : nullptr, picture);

  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::fclose(out);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    std::remove(path.c_str());
    return false;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, kScreenPixelWidth, kScreenPixelHeight, 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) palette[i] = {kPcPalette[i].r, kPcPalette[i].g, kPcPalette[i].b};
  png_set_PLTE(png, info, palette, 16);
  png_write_info(png, info);
  for (int y = 0; y < kScreenPixelHeight; ++y)
    png_write_row(png, &picture[static_cast<size_t>(y) * kScreenPixelWidth]);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  const bool closed = std::fclose(out) == 0;
  if (!closed) std::remove(path.c_str());
  return closed;
}

}  // namespace trv
