// What a view does when it cannot show a page: it shows the shell's error
// page instead and decides whether and when to try the address again. The
// engine-specific parts (signals, timers, the page itself) live in the backend.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "shell/load/engine_end_guard.h"
#include "shell/load/error_page.h"
#include "shell/load/retry_schedule.h"

namespace shell {

class LoadRecovery {
 public:
  using Clock = EngineEndGuard::Clock;
  // A main-frame load of `url` failed. Nothing to show for a cancelled load.
  std::optional<ErrorPage> load_failed(LoadFailureKind kind, std::string url, std::string detail);
  // The web process died while the view showed `url`: reload it at once,
  // unless it died a moment ago too.
  ErrorPage renderer_ended(std::string url, std::string detail, Clock::time_point now);
  // A page that is not the error page has been committed: the host answers.
  void page_shown() { schedule_.reset(); }

 private:
  RetrySchedule schedule_;
  EngineEndGuard engine_ends_;
};

}  // namespace shell
