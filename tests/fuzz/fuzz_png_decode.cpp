// The embedded image decoder. Any bytes either fail with a message or give an
// image whose pixels fill exactly its width by its height, within the limit,
// that every window accepts as an icon. The limit is smaller than the window
// icon's 512 MiB: a 36-byte header may ask for hundreds of megabytes, which
// the decoder takes and clears before it finds no pixel data, and that would
// make each such input take seconds; the limit's check is the same at any size.
#include <cstddef>
#include <cstdint>
#include <span>

#include "property.h"
#include "shell/formats/image.h"

namespace {

constexpr std::size_t kLimit = 16 * 1024 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto decoded = shell::decode_image(std::span(data, size), kLimit);
  if (!decoded) {
    fuzz::require(!decoded.error().message.empty(), "a failure says what failed");
    return 0;
  }
  const shell::Image& image = decoded.value();
  fuzz::require(image.rgba.size() <= kLimit, "the image stays within the limit");
  fuzz::require(image.rgba.size() == std::size_t{image.width} * image.height * 4,
                "the pixels fill the image exactly");
  fuzz::require(static_cast<bool>(shell::check_icon(image)), "a decoded image is a valid icon");
  return 0;
}
