// Whether the shell recovers from the death of an engine process: a view's
// web (render) process, whose page is loaded again, a crashed frame's,
// whose frames are, or on Windows the browser process, after which the
// engine is started again. Yes, unless it died a moment ago too, when
// recovering would only loop.
#pragma once

#include <chrono>
#include <optional>

namespace shell {

class EngineEndGuard {
 public:
  using Clock = std::chrono::steady_clock;
  // A second death within this time waits for the user.
  static constexpr std::chrono::seconds kWindow{30};

  // Notes a death at `now`; true when the page should be reloaded.
  bool reload_after_end(Clock::time_point now) {
    const bool again_soon = last_end_ && now - *last_end_ < kWindow;
    last_end_ = now;
    return !again_soon;
  }

 private:
  std::optional<Clock::time_point> last_end_;
};

}  // namespace shell
