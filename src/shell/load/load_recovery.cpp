/*
 * Turns a failed load or a dead renderer into the error page to show. When `retry_in` is set, the
 * page is also to be tried again after that wait; a cancelled load yields no page at all.
 */
#include "shell/load/load_recovery.h"

namespace shell {

std::optional<ErrorPage> LoadRecovery::load_failed(LoadFailureKind kind, std::string url,
                                                   std::string detail) {
  if (kind == LoadFailureKind::Cancelled) {
    return std::nullopt;
  }
  // Shown once no download explains it (the tracker holds it till then).
  if (kind == LoadFailureKind::Aborted) kind = LoadFailureKind::Unreachable;
  ErrorPage page{kind, std::move(url), std::move(detail), std::nullopt};
  // Each next() lengthens the following wait, so failures of other kinds leave the schedule
  // untouched.
  if (kind == LoadFailureKind::Unreachable) {
    page.retry_in = schedule_.next();
  }
  return page;
}

ErrorPage LoadRecovery::renderer_ended(std::string url, std::string detail, Clock::time_point now) {
  ErrorPage page{LoadFailureKind::RendererEnded, std::move(url), std::move(detail), std::nullopt};
  if (engine_ends_.reload_after_end(now)) {
    page.retry_in = std::chrono::milliseconds(0);
  }
  return page;
}

}  // namespace shell
