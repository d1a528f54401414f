// The script that keeps the engine from dropping the first frames of a media
// source stream (see media_timestamps.js); the build generates its definition.
// Only this backend adds it: WebView2's engine keeps those frames itself.
#pragma once

#include <cstdint>
#include <span>

namespace shell::gtk::embedded {

std::span<const std::uint8_t> media_timestamps_script();

}  // namespace shell::gtk::embedded
