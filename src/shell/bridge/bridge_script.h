// The script that gives the packaged pages `window.__VANU__`; the build
// generates its definition from bridge/bridge.js.
#pragma once

#include <cstdint>
#include <span>

namespace shell::embedded {

std::span<const std::uint8_t> bridge_script();

}  // namespace shell::embedded
