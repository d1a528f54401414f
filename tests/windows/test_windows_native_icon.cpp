/*
 * Builds window icons from generated four-quadrant images and checks them in two ways. One reads
 * the colour and mask bitmaps back out of the HICON through GDI and compares pixels; the other
 * draws the icon on a white canvas and looks at the blended result. The read-back goes through
 * dib_bits, which fetches rows top first so that indexes match the source image's orientation.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "rgba_images.h"
#include "shell/webview2/native_icon.h"

namespace {

using shell::Image;
using shell::webview2::IconPtr;
using shell::webview2::make_icon;
using shell::webview2::window_icon_size;
using shell::webview2::WindowIconKind;

using shell::testing::expect_near;
using shell::testing::kGreen;
using shell::testing::kHalfBlue;
using shell::testing::kRed;
using shell::testing::quadrants;
using shell::testing::Rgba;

// An icon's pixels as the system keeps them, straight RGBA, top row first.
struct IconPixels {
  LONG width = 0;
  LONG height = 0;
  std::vector<Rgba> colour;
  std::vector<bool> mask_set;

  // Row-major without a range check, so callers confirm the icon's size first where it could
  // differ.
  Rgba at(LONG x, LONG y) const { return colour[static_cast<std::size_t>(y * width + x)]; }
};

std::vector<std::uint8_t> dib_bits(HBITMAP bitmap, LONG width, LONG height, WORD bits_per_pixel) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  // A negative height asks for rows from the top down; a positive one would give them bottom up
  // and swap the quadrants.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = bits_per_pixel;
  info.bmiHeader.biCompression = BI_RGB;
  // Room for the colour table GetDIBits writes after the header for 1 bit.
  struct {
    BITMAPINFO info;
    RGBQUAD more_colours[2];
  } with_table{info, {}};
  // Rows are padded to whole 4-byte units: 16 pixels at 1 bit give (16 + 31) / 32 * 4 = 4 bytes,
  // at 32 bits (512 + 31) / 32 * 4 = 64.
  const auto stride = static_cast<std::size_t>((width * bits_per_pixel + 31) / 32 * 4);
  std::vector<std::uint8_t> bits(stride * static_cast<std::size_t>(height));
  const HDC screen = GetDC(nullptr);
  const int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), bits.data(),
                             &with_table.info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(rows, height);
  return bits;
}

IconPixels read_back(HICON icon) {
  ICONINFO info{};
  IconPixels pixels;
  if (!GetIconInfo(icon, &info)) {
    ADD_FAILURE() << "GetIconInfo failed";
    return pixels;
  }
  BITMAP colour{};
  GetObjectW(info.hbmColor, sizeof(colour), &colour);
  pixels.width = colour.bmWidth;
  pixels.height = colour.bmHeight;
  const auto bgra = dib_bits(info.hbmColor, pixels.width, pixels.height, 32);
  for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) {
    // The DIB stores blue, green, red, alpha, so red and blue trade places here.
    pixels.colour.push_back({bgra[i + 2], bgra[i + 1], bgra[i], bgra[i + 3]});
  }
  const auto mask = dib_bits(info.hbmMask, pixels.width, pixels.height, 1);
  // Must match the row padding dib_bits used for 1 bit per pixel.
  const auto stride = static_cast<std::size_t>((pixels.width + 31) / 32 * 4);
  for (LONG y = 0; y < pixels.height; ++y) {
    for (LONG x = 0; x < pixels.width; ++x) {
      const auto byte =
          mask[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x / 8)];
      // The leftmost pixel is the highest bit: x = 10 is in byte 1 under 0x80 >> 2 = 0x20.
      pixels.mask_set.push_back((byte & (0x80 >> (x % 8))) != 0);
    }
  }
  // GetIconInfo hands out copies of both bitmaps, which the caller has to delete.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return pixels;
}

// The centre of each quadrant of an area of the icon, and its colour there.
void expect_quadrants(const IconPixels& pixels, LONG left, LONG top, LONG width, LONG height) {
  // For a 32-pixel side the centres fall at 8 and 24, well away from the quadrant edges, where
  // scaling may mix colours.
  const struct {
    LONG x;
    LONG y;
    Rgba colour;
  } centres[] = {
      {left + width / 4, top + height / 4, kRed},
      {left + width * 3 / 4, top + height / 4, kGreen},
      {left + width / 4, top + height * 3 / 4, kHalfBlue},
      {left + width * 3 / 4, top + height * 3 / 4, {0, 0, 0, 0}},
  };
  for (const auto& centre : centres) {
    SCOPED_TRACE("at " + std::to_string(centre.x) + "," + std::to_string(centre.y));
    expect_near(pixels.at(centre.x, centre.y), centre.colour, 0);
  }
}

TEST(NativeIcon, BigAndSmallWindowIconsFromTheLargeImage) {
  const Image image = quadrants(512, 512);
  // The sizes follow the monitor's DPI, whatever the system's own.
  const struct {
    WindowIconKind kind;
    UINT dpi;
    LONG side;
  } cases[] = {{WindowIconKind::Big, 96, 32},
               {WindowIconKind::Small, 96, 16},
               {WindowIconKind::Big, 192, 64},
               {WindowIconKind::Small, 192, 32}};
  for (const auto& [kind, dpi, side] : cases) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi: " + std::to_string(side));
    const SIZE size = window_icon_size(kind, dpi);
    ASSERT_EQ(size.cx, side);
    ASSERT_EQ(size.cy, side);
    const IconPtr icon = make_icon(image, size);
    ASSERT_TRUE(icon);
    const IconPixels pixels = read_back(icon.get());
    // Stops before expect_quadrants would index outside a smaller icon.
    ASSERT_EQ(pixels.width, side);
    ASSERT_EQ(pixels.height, side);
    expect_quadrants(pixels, 0, 0, side, side);
  }
}

TEST(NativeIcon, MaskMarksOnlyFullyTransparentPixels) {
  const IconPtr icon = make_icon(quadrants(32, 32), {32, 32});
  ASSERT_TRUE(icon);
  const IconPixels pixels = read_back(icon.get());
  for (LONG y = 0; y < 32; ++y) {
    for (LONG x = 0; x < 32; ++x) {
      // The half-transparent quadrant matters most here: its mask bits must stay clear although
      // its alpha is below full.
      EXPECT_EQ(pixels.mask_set[static_cast<std::size_t>(y * 32 + x)], pixels.at(x, y)[3] == 0)
          << x << "," << y;
    }
  }
}

// Drawn over white, the icon shows what its straight alpha means.
TEST(NativeIcon, DrawsBlendedOverTheBackground) {
  const IconPtr icon = make_icon(quadrants(32, 32), {32, 32});
  ASSERT_TRUE(icon);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = 32;
  info.bmiHeader.biHeight = -32;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HBITMAP canvas = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(canvas, nullptr);
  // White in every pixel; at 32 bits the rows need no padding, so the canvas is one run of 32 * 32
  // values.
  std::fill_n(static_cast<std::uint32_t*>(bits), 32 * 32, 0x00FFFFFFu);
  const HDC dc = CreateCompatibleDC(nullptr);
  const HGDIOBJ previous = SelectObject(dc, canvas);
  EXPECT_TRUE(DrawIconEx(dc, 0, 0, icon.get(), 32, 32, 0, nullptr, DI_NORMAL));
  // GDI may batch drawing, so it has to be flushed before the canvas memory is read directly.
  GdiFlush();
  const auto* drawn = static_cast<const std::uint8_t*>(bits);
  const auto rgb_at = [&](int x, int y) {
    const std::uint8_t* pixel = drawn + (y * 32 + x) * 4;
    // Alpha is set to 0 on both sides of the comparison, leaving only the colours to be judged.
    return Rgba{pixel[2], pixel[1], pixel[0], 0};
  };
  expect_near(rgb_at(8, 8), {255, 0, 0, 0}, 1);
  expect_near(rgb_at(24, 8), {0, 255, 0, 0}, 1);
  // Blue at about half alpha over white keeps blue at 255 and leaves red and green near 255 / 2,
  // about 127.
  expect_near(rgb_at(8, 24), {127, 127, 255, 0}, 2);
  expect_near(rgb_at(24, 24), {255, 255, 255, 0}, 1);
  // The canvas must be deselected before it is deleted, since GDI does not delete a bitmap still
  // selected into a device context.
  SelectObject(dc, previous);
  DeleteDC(dc);
  DeleteObject(canvas);
}

}  // namespace
