// When to ask the user about a page that has stopped answering: once per hang,
// never while the question is up, and not again for a while after "wait". The
// backends feed it what their engine reports (WebKitGTK's responsiveness,
// WebView2's unresponsive-process failures, which repeat every few seconds)
// and show the question in their own dialog, which they take down when the
// page answers again.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace shell {

// The question, in the program's language, under the product's title.
struct HangQuestion {
  std::string title;
  std::string message;
  std::string wait_label;
  std::string reload_label;
};

HangQuestion hang_question(const std::string& product_name);

class HangPrompt {
 public:
  using Clock = std::chrono::steady_clock;
  // After "wait", the page has this long before it is asked about again.
  static constexpr std::chrono::seconds kQuietAfterWait{30};

  enum class Answer { Wait, Reload };

  // The engine reports the page unresponsive (again, perhaps). True when the
  // question should go up now.
  bool unresponsive(Clock::time_point now);
  // The page answers again. True when a question is up and should be taken down.
  bool responsive();
  // The user answered the question that is up. After Wait, a backend whose
  // engine does not repeat its report asks unresponsive() again at the time
  // returned, if the page is still hung then. An answer to a question already
  // taken down returns nothing, and the caller does nothing: the page is back.
  struct AfterAnswer {
    bool reload = false;
    std::optional<Clock::time_point> check_again_at;
  };
  std::optional<AfterAnswer> answered(Answer answer, Clock::time_point now);

 private:
  enum class State { Answering, Asking, Waiting };
  State state_ = State::Answering;
  Clock::time_point waited_at_{};
};

}  // namespace shell
