// Images fitted to icon sizes: colours and alpha kept at every size, areas
// averaged without the colour of transparent pixels bleeding in, proportions
// kept with clear margins.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "rgba_images.h"
#include "shell/formats/image_fit.h"

namespace shell {
namespace {

using testing::expect_near;
using testing::filled;
using testing::kClearWhite;
using testing::kGreen;
using testing::kHalfBlue;
using testing::kRed;
using testing::quadrants;
using testing::Rgba;

// All four channels are zero, so a comparison with it also fails when a transparent pixel keeps
// some colour.
constexpr Rgba kClear = {0, 0, 0, 0};

// Rows follow each other without padding, four bytes a pixel: in an image 32 wide, x 1 and y 2
// start at (2 * 32 + 1) * 4 = 260. Nothing checks the range, so x and y must lie inside the image.
Rgba pixel(const Image& image, std::uint32_t x, std::uint32_t y) {
  // Widened before the multiplication, so that the offset is not computed in 32 bits.
  const std::size_t at = (std::size_t{y} * image.width + x) * 4;
  return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2], image.rgba[at + 3]};
}

// The centre of each quadrant of an area of the image, and its colour there.
void expect_quadrants(const Image& image, std::uint32_t left, std::uint32_t top,
                      std::uint32_t width, std::uint32_t height) {
  // The centres lie as far as possible from the seams, where scaling may mix neighbours. In an
  // area 32 wide they are at 8 and 24, with the seam at 16, so the colours can be compared with a
  // tolerance of 0.
  const struct {
    std::uint32_t x;
    std::uint32_t y;
    Rgba colour;
  } centres[] = {
      {left + width / 4, top + height / 4, kRed},
      {left + width * 3 / 4, top + height / 4, kGreen},
      {left + width / 4, top + height * 3 / 4, kHalfBlue},
      {left + width * 3 / 4, top + height * 3 / 4, kClear},
  };
  for (const auto& centre : centres) {
    SCOPED_TRACE("at " + std::to_string(centre.x) + "," + std::to_string(centre.y));
    expect_near(pixel(image, centre.x, centre.y), centre.colour, 0);
  }
}

TEST(ImageFit, KeepsColoursAndAlphaAtEverySize) {
  // The pairs cover no change, a whole ratio (64 to 32), uneven ones (48 to 32, 100 to 16),
  // enlarging (16 to 32) and strong shrinking (512 to 48).
  const struct {
    std::uint32_t source;
    std::uint32_t side;
  } cases[] = {{64, 64}, {64, 32}, {48, 32}, {100, 16}, {16, 32}, {512, 48}, {512, 128}};
  for (const auto& [source, side] : cases) {
    SCOPED_TRACE(std::to_string(source) + " to " + std::to_string(side));
    const Image fitted = fit_image(quadrants(source, source), side, side);
    ASSERT_EQ(fitted.width, side);
    ASSERT_EQ(fitted.height, side);
    // Must hold before the pixels are read, since pixel() indexes the buffer unchecked.
    ASSERT_EQ(fitted.rgba.size(), std::size_t{side} * side * 4);
    expect_quadrants(fitted, 0, 0, side, side);
  }
}

// Every pixel its own colour, none of them fully transparent (whose colour
// is dropped: it shows nowhere).
TEST(ImageFit, TheSameSizeIsTheSameImage) {
  // x * 8 and y * 10 stay below 256 for this size, at most 248 and 230, which keeps the pixels
  // distinct. x * y may pass 255 and wraps in the cast, which does no harm.
  const Image image = filled(32, 24, [](std::uint32_t x, std::uint32_t y) {
    return Rgba{static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 10),
                static_cast<std::uint8_t>(x * y),
                static_cast<std::uint8_t>((x + y) % 2 ? 255 : 77)};
  });
  EXPECT_EQ(fit_image(image, 32, 24).rgba, image.rgba);
}

// Colours are weighted by alpha, and alpha is averaged plainly. For red at 192 beside blue at 64
// the alpha is (192 + 64) / 2 = 128, the red 255 * 192 / 256 = 191 and the blue 255 * 64 / 256 =
// 64. Clear white has weight 0, so red beside it stays pure red at half alpha.
TEST(ImageFit, AveragesAreasWithoutTransparentColourBleeding) {
  const struct {
    const char* label;
    Image image;
    Rgba expected;
  } cases[] = {
      {"opaque black and white",
       filled(2, 2,
              [](std::uint32_t x, std::uint32_t y) {
                return (x + y) % 2 == 0 ? Rgba{0, 0, 0, 255} : Rgba{255, 255, 255, 255};
              }),
       {128, 128, 128, 255}},
      {"red beside transparent white",
       filled(2, 1, [](std::uint32_t x, std::uint32_t) { return x == 0 ? kRed : kClearWhite; }),
       {255, 0, 0, 128}},
      {"half-transparent colours weighted by alpha",
       filled(2, 1,
              [](std::uint32_t x, std::uint32_t) {
                return x == 0 ? Rgba{255, 0, 0, 192} : Rgba{0, 0, 255, 64};
              }),
       {191, 0, 64, 128}},
      {"nothing visible", filled(3, 3, [](std::uint32_t, std::uint32_t) { return kClearWhite; }),
       kClear},
  };
  for (const auto& [label, image, expected] : cases) {
    SCOPED_TRACE(label);
    // Shrinking to a single pixel makes the result the average of the whole image. A difference of
    // 1 is allowed because exact halves such as 127.5 may round either way.
    expect_near(pixel(fit_image(image, 1, 1), 0, 0), expected, 1);
  }
}

TEST(ImageFit, KeepsProportionsAndLeavesTheMarginsClear) {
  const struct {
    const char* label;
    std::uint32_t width;
    std::uint32_t height;
  } cases[] = {{"wide", 64, 32}, {"tall", 32, 64}};
  for (const auto& [label, width, height] : cases) {
    SCOPED_TRACE(label);
    const Image fitted = fit_image(quadrants(width, height), 32, 32);
    const bool wide = width > height;
    // 32 by 16 in the middle, 8 clear lines on either side.
    expect_quadrants(fitted, wide ? 0 : 8, wide ? 8 : 0, wide ? 32 : 16, wide ? 16 : 32);
    // The first and last line of each margin, 0 to 7 and 24 to 31. The inner ones, 7 and 24, would
    // show any colour spilling over the edge of the picture.
    for (const std::uint32_t margin : {0u, 7u, 24u, 31u}) {
      for (std::uint32_t along = 0; along < 32; ++along) {
        const Rgba seen = wide ? pixel(fitted, along, margin) : pixel(fitted, margin, along);
        EXPECT_EQ(seen, kClear) << margin << " / " << along;
      }
    }
    // The picture's first pixel is fully opaque, so its edge is sharp and not blended with the
    // clear margin.
    EXPECT_EQ(pixel(fitted, wide ? 0 : 8, wide ? 8 : 0)[3], 255);
  }
}

}  // namespace
}  // namespace shell
