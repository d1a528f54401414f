// Resources compiled into the program. The build generates their definitions.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "shell/assets/packaged_assets.h"

namespace vanu::embedded {

struct RgbaPixels {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width;
  std::uint32_t height;
};

// The packaged pages folder, Brotli-compressed; differs between builds.
shell::AssetTable packaged_assets();
// The absolute HTTPS address of the remote start page of this build.
std::string_view StartUrl();
// The script run at the creation of every document in every frame, UTF-8.
std::span<const std::uint8_t> PageScript();
// The window icon as a complete PNG file.
std::span<const std::uint8_t> WindowIconImage();
// The default window icon, decoded at build time from the 32x32 artwork.
RgbaPixels default_icon_rgba();

}  // namespace vanu::embedded
