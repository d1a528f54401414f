// The embedded image decoder with the window icon's limit. Any bytes either
// fail with a message or give an image whose pixels fill exactly its width
// by its height, within the limit, that every window accepts as an icon.
#include <cstddef>
#include <cstdint>
#include <span>

#include "app/window_icon.h"
#include "property.h"
#include "shell/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto decoded = shell::decode_image(std::span(data, size), vanu::kIconDecodeLimit);
  if (!decoded) {
    fuzz::require(!decoded.error().message.empty(), "a failure says what failed");
    return 0;
  }
  const shell::Image& image = decoded.value();
  fuzz::require(image.rgba.size() <= vanu::kIconDecodeLimit, "the image stays within the limit");
  fuzz::require(image.rgba.size() == std::size_t{image.width} * image.height * 4,
                "the pixels fill the image exactly");
  fuzz::require(static_cast<bool>(shell::check_icon(image)), "a decoded image is a valid icon");
  return 0;
}
