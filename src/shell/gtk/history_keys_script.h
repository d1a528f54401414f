// The script that gives every frame of a view Alt+Left and Alt+Right as
// history steps (see history_keys.js); the build generates its definition.
// Only this backend adds it: WebView2 steps through the history by these keys
// itself.
#pragma once

#include <cstdint>
#include <span>

namespace shell::gtk::embedded {

std::span<const std::uint8_t> history_keys_script();

}  // namespace shell::gtk::embedded
