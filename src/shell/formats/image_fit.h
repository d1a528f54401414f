// Images brought to the sizes icons are shown at.
#pragma once

#include <cstdint>

#include "shell/formats/image.h"

namespace shell {

// An image of exactly `width` by `height` pixels showing `image` scaled to
// fit, its proportions kept and centred, the margins transparent. Each pixel
// is the area average of the pixels it covers, colours weighted by their
// alpha so that the colour of transparent pixels never bleeds into visible
// ones. `image` must not be empty.
Image fit_image(const Image& image, std::uint32_t width, std::uint32_t height);

}  // namespace shell
