// Decoded images and the in-memory image decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "shell/base/result.h"

namespace shell {

// 8-bit RGBA pixels, rows top to bottom, no padding between rows.
struct Image {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

bool has_png_signature(std::span<const std::uint8_t> data);

// Recognises the format by its leading bytes (PNG is the one format known) and
// decodes to 8-bit RGBA. The decoded image may take at most `max_decoded_bytes`.
Result<Image> decode_image(std::span<const std::uint8_t> data, std::size_t max_decoded_bytes);

// The check every window applies before it accepts an icon.
Result<void> check_icon(const Image& icon);

}  // namespace shell
