/*
 * Decodes PNG data held in memory to RGBA through libspng, and checks that an icon's pixel buffer
 * agrees with its dimensions. decode_image tests the signature first and passes only matching data
 * to decode_png, which learns the output size from the header before it allocates the pixels.
 * Decoder failures come back as Error values with the library's own text.
 */
#include "shell/formats/image.h"

#include <spng.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

namespace shell {
namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

using SpngContext = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;

Error decode_error(int code) {
  return Error{std::string("PNG: ") + spng_strerror(code)};
}

Result<Image> decode_png(std::span<const std::uint8_t> data, std::size_t max_decoded_bytes) {
  SpngContext ctx(spng_ctx_new(0), spng_ctx_free);
  if (!ctx) return Error{"PNG: out of memory"};
  // The allocation cap covers the decoded image; chunk data gets the same cap.
  int rc = spng_set_chunk_limits(ctx.get(), max_decoded_bytes, max_decoded_bytes);
  // Each call runs only if those before it succeeded, so rc still holds the first failure when it
  // is tested below.
  if (rc == 0) rc = spng_set_png_buffer(ctx.get(), data.data(), data.size());
  spng_ihdr ihdr{};
  if (rc == 0) rc = spng_get_ihdr(ctx.get(), &ihdr);
  std::size_t size = 0;
  if (rc == 0) rc = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size);
  if (rc != 0) return decode_error(rc);
  // Tested before the resize, so an oversized header costs no pixel memory. An image of 1000x1000
  // needs 4,000,000 bytes and passes a limit of exactly that.
  if (size > max_decoded_bytes) {
    return Error{"PNG: the decoded image needs " + std::to_string(size) +
                 " bytes, more than the limit of " + std::to_string(max_decoded_bytes)};
  }
  Image image;
  image.rgba.resize(size);
  // Sixteen-bit and palette images are converted to 8-bit RGBA by the decoder.
  rc = spng_decode_image(ctx.get(), image.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
  if (rc != 0) return decode_error(rc);
  image.width = ihdr.width;
  image.height = ihdr.height;
  return image;
}

}  // namespace

Result<Image> decode_image(std::span<const std::uint8_t> data, std::size_t max_decoded_bytes) {
  if (has_png_signature(data)) return decode_png(data, max_decoded_bytes);
  return Error{"the format of the image could not be determined"};
}

bool has_png_signature(std::span<const std::uint8_t> data) {
  // The size test comes first because std::equal reads eight bytes from data without knowing where
  // it ends.
  return data.size() >= kPngSignature.size() &&
         std::equal(kPngSignature.begin(), kPngSignature.end(), data.begin());
}

Result<void> check_icon(const Image& icon) {
  if (icon.width == 0 || icon.height == 0) {
    return Error{"invalid icon: width and height must be non-zero"};
  }
  // Widened before multiplying: 65536x65536 would already wrap to 0 in 32 bits. A 32x32 icon must
  // have exactly 4096 bytes.
  const auto expected = static_cast<std::uint64_t>(icon.width) * icon.height * 4;
  if (icon.rgba.size() != expected) {
    return Error{"invalid icon: " + std::to_string(icon.rgba.size()) + " bytes of RGBA for " +
                 std::to_string(icon.width) + "x" + std::to_string(icon.height) +
                 " pixels, expected " + std::to_string(expected)};
  }
  return {};
}

}  // namespace shell
