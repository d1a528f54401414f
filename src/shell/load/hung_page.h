// A page that has stopped answering, and the question to the user about it:
// asked once per hang, never while it is up, not again for a while after
// "wait", and taken down when the page answers again. The backends feed it
// what their engine reports and carry out its steps: WebKitGTK reports the
// page's responsiveness as it changes; WebView2 repeats its report every few
// seconds while the page hangs and reports nothing when it answers, so a
// quiet spell is its recovery. A new document ends the hang; a report that
// comes just after it may still be the old document's, queued before it, and
// asks nothing on its own. "Reload" ends the hung renderer (a reload in the
// same renderer would hang with it) and loads the page again.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace shell {

// The question, in the program's language, under the product's title.
struct HungPageQuestion {
  std::string title;
  std::string message;
  std::string wait_label;
  std::string reload_label;
};

HungPageQuestion hung_page_question(const std::string& product_name);

// What the backend does after an event, in this order.
struct HungPageSteps {
  using Clock = std::chrono::steady_clock;
  bool take_down = false;  // take the question down, unanswered
  bool ask = false;        // put the question up
  bool restart = false;    // end the page's renderer and load the page again
  // Call check_due() at this time, in place of any call asked for before.
  std::optional<Clock::time_point> check_at;
};

class HungPage {
 public:
  using Clock = HungPageSteps::Clock;
  enum class Reports { Changes, Repeated };
  enum class Answer { Wait, Reload };
  // After "wait", the page has this long before it is asked about again.
  static constexpr std::chrono::seconds kQuietAfterWait{30};
  // An engine that repeats its report: this long without one, the page is back.
  static constexpr std::chrono::seconds kQuietMeansRecovered{8};
  // A repeated report this soon after a new document may be the old one's.
  static constexpr std::chrono::seconds kLateReportWithin{2};

  explicit HungPage(Reports reports) : reports_(reports) {}

  // The engine reports the page unresponsive (again, perhaps).
  HungPageSteps unresponsive(Clock::time_point now);
  // The page answers again, or its renderer is gone or replaced.
  HungPageSteps responsive();
  // The view shows a new document.
  HungPageSteps new_document(Clock::time_point now);
  // The user answered the question that is up. An answer to a question
  // already taken down does nothing: the page is back.
  HungPageSteps answered(Answer answer, Clock::time_point now);
  // The time asked for in a step has come.
  HungPageSteps check_due(Clock::time_point now);

 private:
  HungPageSteps ask();

  const Reports reports_;
  bool hung_ = false;
  bool asking_ = false;
  std::optional<Clock::time_point> quiet_until_;  // after "wait"
  Clock::time_point last_report_{};
  std::optional<Clock::time_point> new_document_at_;
};

}  // namespace shell
