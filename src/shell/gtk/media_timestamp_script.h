// The script that keeps the engine from dropping the first frames of a media
// source stream whose timestamp offset is no whole number of nanoseconds; the
// build generates its definition from scripts/media_timestamps.js.
#pragma once

#include <cstdint>
#include <span>

namespace shell::gtk::embedded {

std::span<const std::uint8_t> media_timestamp_script();

}  // namespace shell::gtk::embedded
