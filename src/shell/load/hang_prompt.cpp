/*
 * Keeps the state of one page's hang question, moving between Answering, Asking and Waiting.
 * Reports of a hang raise the question, and an answer or the page's recovery settles it.
 */
#include "shell/load/hang_prompt.h"

namespace shell {

HangQuestion hang_question(const std::string& product_name) {
  return {.title = product_name,
          .message = "此页面无响应。您可以等待它恢复响应，或重新加载此页面。",
          .wait_label = "等待",
          .reload_label = "重新加载"};
}

bool HangPrompt::unresponsive(Clock::time_point now) {
  if (state_ == State::Asking) return false;
  // Reports 29 seconds after "wait" stay quiet; one at exactly 30 asks again.
  if (state_ == State::Waiting && now - waited_at_ < kQuietAfterWait) return false;
  state_ = State::Asking;
  return true;
}

bool HangPrompt::responsive() {
  // Read before the reset, which also ends a quiet period still running.
  const bool asking = state_ == State::Asking;
  state_ = State::Answering;
  return asking;
}

std::optional<HangPrompt::AfterAnswer> HangPrompt::answered(Answer answer, Clock::time_point now) {
  if (state_ != State::Asking) return std::nullopt;
  if (answer == Answer::Reload) {
    // The reload starts the page afresh; a new hang is a new question.
    state_ = State::Answering;
    return AfterAnswer{.reload = true, .check_again_at = std::nullopt};
  }
  state_ = State::Waiting;
  waited_at_ = now;
  return AfterAnswer{.reload = false, .check_again_at = now + kQuietAfterWait};
}

}  // namespace shell
