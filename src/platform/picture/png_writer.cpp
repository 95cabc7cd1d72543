/*
 * Flattens the screen model into one colour index per pixel and encodes that as a palette PNG, to
 * a file or into a string. The pixels are copied first and the text is drawn over them, so a lit
 * glyph bit replaces the pixel beneath and an unlit one lets it show. Both outputs share one
 * encoder and differ only in the write and flush callbacks given to libpng.
 */
#include "platform/picture/png_writer.h"

#include <png.h>

#include <cstdio>
#include <vector>

#include "platform/system_log/escaped_text.h"
#include "platform/screen/cp437.h"

namespace trv {

namespace {

constexpr PaletteColour kPcPalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// The cast matters where char is signed: byte 255 would then compare as -1.
bool IsBlank(char ch) { return ch == ' ' || ch == '\0' || static_cast<uint8_t>(ch) == 255; }

using Picture = std::vector<uint8_t>;  // one colour index per pixel

// The top-left pixel of the cell at row 2, column 3 is x0 = 16, y0 = 16; bit 7 of glyph row 0
// lands there.
void DrawText(const Screen& screen, const PsfFont* font, Picture& picture) {
  for (int row = 1; row <= kTextRows; ++row) {
    for (int column = 1; column <= kTextColumns; ++column) {
      const uint8_t* glyph = CellGlyph(font, static_cast<uint8_t>(screen.CharAt(row, column)));
      if (glyph == nullptr) continue;
      const auto colour = static_cast<uint8_t>(screen.ColourAt(row, column) & 15);
      const int x0 = (column - 1) * kCellWidth, y0 = (row - 1) * kCellHeight;
      for (int y = 0; y < kCellHeight; ++y)
        for (int x = 0; x < kCellWidth; ++x)
          if ((glyph[y] & (0x80 >> x)) != 0)
            picture[static_cast<size_t>(y0 + y) * kScreenPixelWidth + x0 + x] = colour;
    }
  }
}

}  // namespace

// The mask wraps an index outside the palette instead of reading past it: 16 gives entry 0, -1
// gives entry 15.
PaletteColour PcPaletteColour(int index) { return kPcPalette[index & 15]; }

namespace {

Picture PictureOf(const Screen& screen, const PsfFont* font) {
  Picture picture(static_cast<size_t>(kScreenPixelWidth) * kScreenPixelHeight);
  for (int y = 0; y < kScreenPixelHeight; ++y)
    for (int x = 0; x < kScreenPixelWidth; ++x)
      picture[static_cast<size_t>(y) * kScreenPixelWidth + x] = static_cast<uint8_t>(screen.PixelAt(x, y) & 15);
  DrawText(screen, font, picture);
  return picture;
}

// Encodes the picture through png's write function (a file or a buffer);
// false when png gave up.
bool EncodePicture(const Picture& picture, void* io, png_rw_ptr write, png_flush_ptr flush) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // libpng reports errors by jumping back here, so the structs are freed in this branch. Neither
  // png nor info is reassigned after this point, which keeps their values valid after the jump.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, io, write, flush);
  // At 8 bits per palette pixel a PNG row has the same layout as a Picture row, so rows are passed
  // on without packing.
  png_set_IHDR(png, info, kScreenPixelWidth, kScreenPixelHeight, 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) palette[i] = {kPcPalette[i].r, kPcPalette[i].g, kPcPalette[i].b};
  png_set_PLTE(png, info, palette, 16);
  png_write_info(png, info);
  for (int y = 0; y < kScreenPixelHeight; ++y)
    png_write_row(png, const_cast<uint8_t*>(&picture[static_cast<size_t>(y) * kScreenPixelWidth]));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// png_error does not return: a short write ends up in EncodePicture's setjmp branch.
void WriteToFile(png_structp png, png_bytep data, png_size_t length) {
  if (std::fwrite(data, 1, length, static_cast<FILE*>(png_get_io_ptr(png))) != length) png_error(png, "write");
}
void FlushFile(png_structp png) { std::fflush(static_cast<FILE*>(png_get_io_ptr(png))); }
void WriteToString(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
// Needed because libpng replaces a null flush function with its own, which would treat the string
// as a FILE.
void FlushNothing(png_structp) {}

}  // namespace

bool WriteScreenPng(const Screen& screen, const std::string& path, const std::string& fontPath) {
  const std::optional<PsfFont> font = PsfFont::Load(fontPath);
  if (!font) {
    std::fprintf(stderr, "Font %s could not be read; text cells are drawn as outlines.\n",
                 EscapedText(fontPath).c_str());
  }
  const Picture picture = PictureOf(screen, font ? &*font : nullptr);
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool encoded = EncodePicture(picture, out, WriteToFile, FlushFile);
  // Buffered bytes may reach the disk only at fclose, so its result counts as much as the
  // encoder's; if either fails, the partial file is removed.
  const bool closed = std::fclose(out) == 0;
  if (!encoded || !closed) std::remove(path.c_str());
  return encoded && closed;
}

// After a false return, png may hold the bytes written before the error.
bool EncodeScreenPng(const Screen& screen, const PsfFont* font, std::string& png) {
  png.clear();
  return EncodePicture(PictureOf(screen, font), &png, WriteToString, FlushNothing);
}

const uint8_t* CellGlyph(const PsfFont* font, uint8_t ch) {
  if (IsBlank(static_cast<char>(ch))) return nullptr;
  static constexpr uint8_t kOutline[kCellHeight] = {0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81,
                                                    0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF};
  if (font == nullptr) return kOutline;
  // A character the font lacks falls back to the font's question mark, then to the outline, so
  // only blanks give null.
  if (const uint8_t* glyph = font->Glyph(Cp437Glyph(ch)); glyph != nullptr) return glyph;
  if (const uint8_t* unknown = font->Glyph(U'?'); unknown != nullptr) return unknown;
  return kOutline;
}

}  // namespace trv
