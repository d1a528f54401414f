/*
 * Checks that decoding an image respects a byte limit and reports unknown data as an error, and
 * that icon pixels agree with their stated size.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/embedded.h"
#include "shell/formats/image.h"

namespace shell {
namespace {

TEST(DecodeImage, RefusesAnImageLargerThanTheLimit) {
  // The limit is on decoded bytes and is inclusive: this image needs 512 * 512 * 4 = 1048576, so
  // one byte less is refused and the exact number passes. Another embedded image of a different
  // size would need new numbers here.
  const auto png = vanu::embedded::WindowIconImage();
  const auto decoded = decode_image(png, 512 * 512 * 4 - 1);
  ASSERT_FALSE(decoded);
  EXPECT_NE(decoded.error().message.find("limit"), std::string::npos) << decoded.error().message;
  EXPECT_TRUE(decode_image(png, 512 * 512 * 4));
}

TEST(DecodeImage, UnknownOrShortDataIsNotRecognised) {
  const std::vector<std::vector<std::uint8_t>> inputs = {
      {}, {0x89, 'P', 'N', 'G'}, {0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 0, 0, 0, 0}};
  for (const auto& input : inputs) {
    const auto decoded = decode_image(input, 1 << 20);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().message, "the format of the image could not be determined");
  }
}

// Four bytes a pixel: 32 * 32 * 4 = 4096.
TEST(DecodeImage, DefaultIconMatchesItsDeclaredSize) {
  const auto icon = vanu::embedded::default_icon_rgba();
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  EXPECT_EQ(icon.rgba.size(), 4096u);
}

// The buffer must hold width * height * 4 bytes, 16 for 2 by 2. Zero sides are refused even though
// 0 bytes would fit the formula.
TEST(CheckIcon, AcceptsOnlyMatchingNonEmptyPixelBuffers) {
  struct Case {
    std::size_t bytes;
    std::uint32_t width;
    std::uint32_t height;
    bool ok;
  };
  const Case cases[] = {
      {16, 2, 2, true}, {15, 2, 2, false}, {17, 2, 2, false},
      {0, 0, 0, false}, {0, 0, 4, false},  {0, 4, 0, false},
  };
  for (const auto& c : cases) {
    const Image icon{std::vector<std::uint8_t>(c.bytes), c.width, c.height};
    EXPECT_EQ(static_cast<bool>(check_icon(icon)), c.ok)
        << c.bytes << " bytes for " << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace shell
