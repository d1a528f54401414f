// What a view does when the process that drew some of its frames has died
// while the page itself lives on (WebView2 tells the frames' addresses): the
// page's frames at those addresses are loaded again, by a script run in the
// page, unless frames died a moment ago too, under the same guard as the
// page's own reloads.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/load/engine_end_guard.h"

namespace shell {

class FrameRecovery {
 public:
  using Clock = EngineEndGuard::Clock;

  // The frames at `sources` died at `now`: the script that reloads them, for
  // the page's main frame; nothing if there is none to reload or if frames
  // died less than EngineEndGuard::kWindow ago.
  std::optional<std::string> frames_ended(const std::vector<std::string>& sources,
                                          Clock::time_point now);

 private:
  EngineEndGuard guard_;
};

}  // namespace shell
