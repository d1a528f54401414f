// Replaces the default window icon with the product icon.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>

#include "shell/runtime/application_handle.h"

namespace vanu {

// At most this much may be allocated for the decoded icon.
inline constexpr std::size_t kIconDecodeLimit = 512 * 1024 * 1024;

// The worker as the set-up hook starts it: 0.3 s, then `WindowIconImage`.
void window_icon_worker(shell::AppHandlePtr app);

// Waits `delay`, looks the main window up, decodes `image` on this thread and
// asks the shell to set it as the icon. Writes exactly one log line.
void set_icon_after(const shell::AppHandlePtr& app, std::chrono::nanoseconds delay,
                    std::span<const std::uint8_t> image);

}  // namespace vanu
