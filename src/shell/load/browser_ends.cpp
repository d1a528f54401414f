#include "shell/load/browser_ends.h"

namespace shell {
namespace {

BrowserEndSteps step(bool BrowserEndSteps::*which, bool on = true) {
  BrowserEndSteps steps;
  steps.*which = on;
  return steps;
}

}  // namespace

BrowserEndSteps BrowserEnds::browser_ended(unsigned generation, Clock::time_point now) {
  // A view of an environment already replaced: its end was counted; its page
  // comes back with the others, or at once if they are back already.
  if (generation != generation_)
    return step(&BrowserEndSteps::rebuild_views, stage_ == Stage::Running);
  if (stage_ != Stage::Running) return {};
  const BrowserEndSteps ended = end(now);
  if (ended.tell_user) return ended;
  return step(&BrowserEndSteps::wait_for_folder);
}

BrowserEndSteps BrowserEnds::browser_exited(BrowserExitKind kind, Clock::time_point now) {
  if (stage_ == Stage::Ended) return restart();
  // A normal exit follows the last view's close: nothing to bring back.
  if (stage_ != Stage::Running || kind == BrowserExitKind::Normal) return {};
  // Heard before any view's ProcessFailed: the end and the folder at once.
  if (BrowserEndSteps ended = end(now); ended.tell_user) return ended;
  return restart();
}

BrowserEndSteps BrowserEnds::folder_wait_over() {
  if (stage_ != Stage::Ended) return {};
  return restart();
}

BrowserEndSteps BrowserEnds::environment_made() {
  if (stage_ != Stage::Restarting) return {};
  stage_ = Stage::Running;
  ++generation_;
  return step(&BrowserEndSteps::rebuild_views);
}

BrowserEndSteps BrowserEnds::environment_failed() {
  stage_ = Stage::GivenUp;
  return {};
}

BrowserEndSteps BrowserEnds::rebuild_failed(std::string why) {
  stage_ = Stage::GivenUp;
  BrowserEndSteps steps;
  steps.tell_user = std::move(why);
  return steps;
}

BrowserEndSteps BrowserEnds::end(Clock::time_point now) {
  if (!guard_.reload_after_end(now)) {
    stage_ = Stage::GivenUp;
    BrowserEndSteps steps;
    steps.tell_user = "the browser process ended again right after a restart";
    return steps;
  }
  stage_ = Stage::Ended;
  return {};
}

BrowserEndSteps BrowserEnds::restart() {
  stage_ = Stage::Restarting;
  return step(&BrowserEndSteps::start_engine);
}

}  // namespace shell
