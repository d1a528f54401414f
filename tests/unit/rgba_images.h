// Small RGBA images with known colours, for the tests of icons made from them.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>

#include "shell/formats/image.h"

namespace shell::testing {

using Rgba = std::array<std::uint8_t, 4>;

inline constexpr Rgba kRed = {255, 0, 0, 255};
inline constexpr Rgba kGreen = {0, 255, 0, 255};
inline constexpr Rgba kHalfBlue = {0, 0, 255, 128};
// Transparent, with a colour that must not show anywhere.
inline constexpr Rgba kClearWhite = {255, 255, 255, 0};

Image filled(std::uint32_t width, std::uint32_t height, const auto& colour_at) {
  Image image{.rgba = {}, .width = width, .height = height};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const Rgba colour = colour_at(x, y);
      image.rgba.insert(image.rgba.end(), colour.begin(), colour.end());
    }
  }
  return image;
}

// Red, green / half-transparent blue, transparent.
inline Image quadrants(std::uint32_t width, std::uint32_t height) {
  return filled(width, height, [&](std::uint32_t x, std::uint32_t y) {
    const bool right = x >= width / 2;
    if (y < height / 2) return right ? kGreen : kRed;
    return right ? kClearWhite : kHalfBlue;
  });
}

inline void expect_near(const Rgba& seen, const Rgba& expected, int tolerance) {
  for (std::size_t c = 0; c < 4; ++c) {
    EXPECT_LE(std::abs(seen[c] - expected[c]), tolerance)
        << "channel " << c << ": " << int{seen[c]} << " instead of " << int{expected[c]};
  }
}

}  // namespace shell::testing
