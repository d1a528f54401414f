#include "shell/browsing/find_session.h"

#include <utility>

namespace shell {

FindSteps FindSession::opened() {
  open_ = true;
  return text_.empty() ? FindSteps{} : search();
}

FindSteps FindSession::typed(std::string text) {
  text_ = std::move(text);
  return text_.empty() ? forget(FindSteps::Engine::Finish) : search();
}

FindSteps FindSession::step(bool forward) {
  if (text_.empty()) return {};
  unanswered_.push_back({});
  FindSteps steps{.engine =
                      forward ? FindSteps::Engine::ShowNext : FindSteps::Engine::ShowPrevious};
  // The engine's answer to a step does not say which match it shows, so the
  // position follows at once, or once the search it steps through is counted.
  if (counting_) {
    moves_waiting_.push_back(forward);
    return steps;
  }
  if (forward) {
    position_.step_forward();
  } else {
    position_.step_back();
  }
  steps.count = count_text();
  return steps;
}

FindSteps FindSession::answered(unsigned count) {
  if (unanswered_.empty()) return {};
  const Asked asked = unanswered_.front();
  unanswered_.pop_front();
  if (!asked.search || asked.search != counting_) return {};
  counting_.reset();
  position_.found(count);
  for (const bool forward : std::exchange(moves_waiting_, {})) {
    if (forward) {
      position_.step_forward();
    } else {
      position_.step_back();
    }
  }
  return {.count = count_text()};
}

FindSteps FindSession::page_loaded() {
  return open_ && !text_.empty() ? search() : FindSteps{};
}

FindSteps FindSession::closed() {
  open_ = false;
  return forget(FindSteps::Engine::Finish);
}

FindSteps FindSession::search() {
  counting_ = ++searches_;
  moves_waiting_.clear();
  unanswered_.push_back({.search = counting_});
  return {.engine = FindSteps::Engine::Search, .text = text_};
}

// Answers still to come count for nothing.
FindSteps FindSession::forget(FindSteps::Engine engine) {
  counting_.reset();
  moves_waiting_.clear();
  position_.clear();
  return {.engine = engine, .count = count_text()};
}

}  // namespace shell
