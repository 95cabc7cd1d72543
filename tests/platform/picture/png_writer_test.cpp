/*
 * Draws on a Screen, writes it out as a PNG and reads the file back with libpng to check single
 * pixels. Each test gets a cleared screen in mode 18 and a file path of its own from the fixture.
 * Colours are compared through the PC palette, so a test names a colour by its index. Text is
 * checked with the default font, with no font and with a small font built in the test.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/picture/png_writer.h"
#include "platform/screen/screen.h"

namespace trv {
namespace {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

// Pixels lie row by row, three bytes each, with no padding. In a 640 wide image, At(1, 2) starts
// at byte (2 * 640 + 1) * 3 = 3843. At does not check its range, so x and y must lie inside the
// image.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  Rgb At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

bool ReadPng(const std::string& path, Image& image) {
  png_image img{};
  // libpng's simplified reader needs the version set and the rest of the struct zero before the
  // first call.
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
  // Set between the two read calls: the size below is worked out from it, and the pixels are
  // converted to it. At 640 by 480 that makes 921600 bytes.
  img.format = PNG_FORMAT_RGB;
  image.width = static_cast<int>(img.width);
  image.height = static_cast<int>(img.height);
  image.rgb.resize(PNG_IMAGE_SIZE(img));
  // A row stride of 0 means rows packed without gaps, which At relies on.
  return png_image_finish_read(&img, nullptr, image.rgb.data(), 0, nullptr) != 0;
}

Rgb Palette(int index) {
  const PaletteColour c = PcPaletteColour(index);
  return {c.r, c.g, c.b};
}

class PngWriterTest : public ::testing::Test {
 protected:
  PngWriterTest() {
    screen.SetVideoMode(18);
    screen.ClearScreen();
    // The process number and the test name keep tests that run at the same time from writing to
    // the same file.
    path = (std::filesystem::temp_directory_path() /
            ("trv_png_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png"))
               .string();
  }
  ~PngWriterTest() override { std::remove(path.c_str()); }
  Screen screen{nullptr};
  std::string path;
};

TEST_F(PngWriterTest, PixelsAndTextInThePcPalette) {
  screen.SetColour(9);
  screen.Rectangle(true, 600, 400, 639, 479);
  // With cells 8 pixels wide, column 76 covers x from 600 to 607, so the pixel set at (604, 3)
  // lies under the blank.
  screen.SetTextPosition(1, 76);
  screen.SetTextColour(12);
  screen.OutText(" ");  // a blank lets the pixels show
  screen.SetColour(4);
  screen.SetPixel(604, 3, 4);
  ASSERT_TRUE(WriteScreenPng(screen, path));

  Image image;
  ASSERT_TRUE(ReadPng(path, image));
  EXPECT_EQ(image.width, 640);
  EXPECT_EQ(image.height, 480);
  EXPECT_EQ(image.At(620, 450), Palette(9));
  // One pixel left of the rectangle, which shows that its edge is exactly at 600.
  EXPECT_EQ(image.At(599, 450), Palette(0));
  EXPECT_EQ(image.At(604, 3), Palette(4));
}

TEST_F(PngWriterTest, GlyphPixelsOverPixelsWithTransparentBackground) {
  if (!std::filesystem::exists(kDefaultFontPath)) GTEST_SKIP() << "font package not installed";
  screen.SetColour(2);
  // Fills exactly the first character cell, 8 by 16 pixels.
  screen.Rectangle(true, 0, 0, 7, 15);
  screen.SetTextColour(15);
  screen.OutText("-");
  screen.SetTextColour(14);
  screen.OutText("\x01");  // a control byte is drawn as its glyph
  ASSERT_TRUE(WriteScreenPng(screen, path));
  Image image;
  ASSERT_TRUE(ReadPng(path, image));
  int white = 0, green = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) {
      white += image.At(x, y) == Palette(15);
      green += image.At(x, y) == Palette(2);
    }
  EXPECT_GT(white, 0);
  EXPECT_LT(white, 16);  // a dash is a few pixels, not a block
  // 8 * 16 = 128, so each pixel of the cell is either glyph or the green beneath it. A background
  // painted behind the text would leave other colours and a smaller sum.
  EXPECT_EQ(white + green, 128);
  int yellow = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 8; x < 16; ++x) yellow += image.At(x, y) == Palette(14);
  EXPECT_GT(yellow, 4);
}

// A font that cannot be read does not make the writing fail. The cell's corners take the text
// colour and its middle stays empty.
TEST_F(PngWriterTest, MissingFontDrawsCellOutlines) {
  screen.SetTextColour(10);
  screen.OutText("A");
  ASSERT_TRUE(WriteScreenPng(screen, path, "/nonexistent/font.psf.gz"));
  Image image;
  ASSERT_TRUE(ReadPng(path, image));
  EXPECT_EQ(image.At(0, 0), Palette(10));
  EXPECT_EQ(image.At(7, 15), Palette(10));
  EXPECT_EQ(image.At(3, 8), Palette(0));
}

// The two glyphs light opposite edges of their cells, so a mix-up of glyphs or a reversed bit
// order shows at once.
TEST_F(PngWriterTest, ReadsAVersionTwoFontWithItsUnicodeTable) {
  // Two glyphs: glyph 0 for "A", glyph 1 for U+263A (the byte 1's glyph).
  std::vector<uint8_t> font = {0x72, 0xb5, 0x4a, 0x86, 0, 0, 0, 0, 32, 0, 0, 0, 1, 0, 0, 0,
                               2,    0,    0,    0,    16, 0, 0, 0, 16, 0, 0, 0, 8, 0, 0, 0};
  // One byte for each of the 16 rows, with the highest bit as the leftmost pixel.
  for (int i = 0; i < 16; ++i) font.push_back(0x80);  // left column
  for (int i = 0; i < 16; ++i) font.push_back(0x01);  // right column
  // The characters for each glyph are in UTF-8 and end with 0xFF; E2 98 BA is U+263A.
  for (uint8_t b : {uint8_t{'A'}, uint8_t{0xFF}, uint8_t{0xE2}, uint8_t{0x98}, uint8_t{0xBA}, uint8_t{0xFF}})
    font.push_back(b);
  const std::string fontPath = path + ".psf";
  FILE* f = std::fopen(fontPath.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(font.data(), 1, font.size(), f);
  std::fclose(f);

  screen.SetTextColour(15);
  screen.OutText("A\x01");
  const bool written = WriteScreenPng(screen, path, fontPath);
  // Removed before the result is asserted, since a failed ASSERT leaves the test at once and the
  // file would stay behind.
  std::remove(fontPath.c_str());
  ASSERT_TRUE(written);
  Image image;
  ASSERT_TRUE(ReadPng(path, image));
  EXPECT_EQ(image.At(0, 5), Palette(15));
  EXPECT_EQ(image.At(7, 5), Palette(0));
  // The second cell starts at x = 8, so its right column is at 15.
  EXPECT_EQ(image.At(8, 5), Palette(0));
  EXPECT_EQ(image.At(15, 5), Palette(15));
}

// A missing directory is reported through the return value.
TEST_F(PngWriterTest, UnwritablePathFails) {
  EXPECT_FALSE(WriteScreenPng(screen, "/nonexistent-dir/x.png"));
}

}  // namespace
}  // namespace trv
