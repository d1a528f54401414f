// The engine's browser process ends, on Windows, and the engine is started
// again: decided here from the engine's reports, which come in either order.
// A view hears ProcessFailed (its browser process exited) and the engine's
// environment hears BrowserProcessExited once the process has let the user
// data folder go; "the order is not guaranteed". Views made before a restart
// may report the old end after it. A second end within EngineEndGuard::kWindow
// of the last one gives up and tells the user.
#pragma once

#include <optional>
#include <string>

#include "shell/load/engine_end_guard.h"

namespace shell {

// What the backend does next; each at most once per report.
struct BrowserEndSteps {
  bool wait_for_folder = false;          // start the time limit on the folder's release
  bool start_engine = false;             // stop the time limit; start the engine again
  bool rebuild_views = false;            // show the ended views' pages in new views
  std::optional<std::string> tell_user;  // and give up

  bool operator==(const BrowserEndSteps&) const = default;
};

enum class BrowserExitKind { Normal, Failed };

class BrowserEnds {
 public:
  using Clock = EngineEndGuard::Clock;

  // The browser process under a view made in environment `generation` ended.
  BrowserEndSteps browser_ended(unsigned generation, Clock::time_point now);
  // The current environment's browser process exited and let its folder go.
  BrowserEndSteps browser_exited(BrowserExitKind kind, Clock::time_point now);
  // The folder was not reported free in time.
  BrowserEndSteps folder_wait_over();
  BrowserEndSteps environment_made();
  // The engine's own dialog has told the user already.
  BrowserEndSteps environment_failed();
  BrowserEndSteps rebuild_failed(std::string why);

  // The environment in use: the first is 0.
  unsigned generation() const { return generation_; }
  bool given_up() const { return stage_ == Stage::GivenUp; }

 private:
  enum class Stage { Running, Ended, Restarting, GivenUp };

  BrowserEndSteps end(Clock::time_point now);
  BrowserEndSteps restart();

  Stage stage_ = Stage::Running;
  unsigned generation_ = 0;
  EngineEndGuard guard_;
};

}  // namespace shell
