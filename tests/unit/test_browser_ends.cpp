// The engine's browser process ends and restarts, fed in every order the
// engine may report them; each order has one outcome.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "shell/load/browser_ends.h"

namespace {

using namespace std::chrono_literals;
using shell::BrowserEnds;
using shell::BrowserEndSteps;
using shell::BrowserExitKind;

// What feed() can report to a BrowserEnds. The two view reports differ only in the generation they
// carry: ViewEnded the current one, OldViewEnded the one before. The enumerators' order is the
// sort order that Event's operator< relies on.
enum class Report { ViewEnded, OldViewEnded, ExitedFailed, ExitedNormal, WaitOver, Made, Unmade };

struct Event {
  Report report;
  std::chrono::seconds at = 0s;
  // Ordered for std::next_permutation: only the report counts.
  bool operator<(const Event& other) const { return report < other.report; }
};

// What the backend ends up doing, summed over a sequence.
struct Outcome {
  // Counts how often the steps asked for a wait, so a second wait in one sequence would show as 2.
  int folder_waits = 0;
  int engine_starts = 0;
  int rebuilds = 0;
  // Holds the last message only; an empty optional means the user was told nothing.
  std::optional<std::string> told;

  bool operator==(const Outcome&) const = default;
};

// A null told leaves the message unset, which does not compare equal to an empty message. The wait
// count comes last because most expectations leave it at zero.
Outcome outcome(int engine_starts, int rebuilds, const char* told = nullptr, int folder_waits = 0) {
  Outcome made;
  made.folder_waits = folder_waits;
  made.engine_starts = engine_starts;
  made.rebuilds = rebuilds;
  if (told != nullptr) made.told = told;
  return made;
}

// Builds the expected steps of a single report; rebuild_views keeps its default.
BrowserEndSteps steps_of(bool wait, bool start, const char* told = nullptr) {
  BrowserEndSteps steps;
  steps.wait_for_folder = wait;
  steps.start_engine = start;
  if (told != nullptr) steps.tell_user = told;
  return steps;
}

// Lets gtest print a readable outcome when a comparison fails; a missing message shows as "-".
std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  return out << "{waits " << outcome.folder_waits << ", starts " << outcome.engine_starts
             << ", rebuilds " << outcome.rebuilds << ", told " << outcome.told.value_or("-") << "}";
}

// Turns one event into the one BrowserEnds call it stands for. Times count from a fixed point
// instead of the real clock, so 10s becomes one hour and ten seconds after the clock's epoch and
// no test has to sleep.
BrowserEndSteps feed(BrowserEnds& ends, const Event& event) {
  const auto now = BrowserEnds::Clock::time_point{} + 1h + event.at;
  switch (event.report) {
    case Report::ViewEnded:
      return ends.browser_ended(ends.generation(), now);
    case Report::OldViewEnded:
      // Means an earlier view only once the generation has moved on, so the test using it feeds an
      // exit and Made first.
      return ends.browser_ended(ends.generation() - 1, now);
    case Report::ExitedFailed:
      return ends.browser_exited(BrowserExitKind::Failed, now);
    case Report::ExitedNormal:
      return ends.browser_exited(BrowserExitKind::Normal, now);
    case Report::WaitOver:
      return ends.folder_wait_over();
    case Report::Made:
      return ends.environment_made();
    case Report::Unmade:
      return ends.environment_failed();
  }
  return {};
}

// Feeds the events in order and adds each step's flags as 0 or 1 to the outcome passed in. Since
// ends keeps its state between calls, a sequence can be split over several runs by handing the
// last outcome on.
Outcome run(BrowserEnds& ends, const std::vector<Event>& events, Outcome outcome = {}) {
  for (const Event& event : events) {
    const BrowserEndSteps steps = feed(ends, event);
    outcome.folder_waits += steps.wait_for_folder;
    outcome.engine_starts += steps.start_engine;
    outcome.rebuilds += steps.rebuild_views;
    if (steps.tell_user) outcome.told = steps.tell_user;
  }
  return outcome;
}

// Compared as a whole string, so it must match the text BrowserEnds gives word for word.
constexpr char kAgain[] = "the browser process ended again right after a restart";

struct Case {
  const char* name;
  std::vector<Event> before;     // fed first, in this order
  std::vector<Event> any_order;  // then in each of its orders
  std::vector<Event> after;      // then these
  Outcome expected;
};

// Runs each case once per distinct order of its any_order events and expects the same totals. The
// two late cases set the guard's window between them: an end 10s after the restart adds only the
// message to the first start and rebuild, while one at 40s brings a second of both.
TEST(BrowserEnds, EachOrderOfTheReportsHasOneOutcome) {
  const Event view{Report::ViewEnded};
  const Event exited{Report::ExitedFailed};
  const Event made{Report::Made};
  const std::vector<Case> cases = {
      {"one view and the exit", {}, {view, exited}, {made}, outcome(1, 1)},
      {"two views and the exit", {}, {view, view, exited}, {made}, outcome(1, 1)},
      {"a second end soon after the restart",
       {view, exited, made},
       {{Report::ViewEnded, 10s}, {Report::ExitedFailed, 10s}},
       {},
       outcome(1, 1, kAgain)},
      {"a second end after the guard's window",
       {view, exited, made},
       {{Report::ViewEnded, 40s}, {Report::ExitedFailed, 40s}},
       {made},
       outcome(2, 2)},
      {"the folder's release and its time limit",
       {view},
       {exited, {Report::WaitOver}},
       {made},
       outcome(1, 1)},
  };
  for (const Case& c : cases) {
    std::vector<Event> order = c.any_order;
    // std::next_permutation returns false after the last order, so starting anywhere but the
    // sorted one would skip some. Equal events are not swapped with each other: two views and an
    // exit give three orders, not six.
    std::sort(order.begin(), order.end());
    do {
      SCOPED_TRACE(c.name);
      // A fresh object for each order, or the guard and the generation would carry over from the
      // last one.
      BrowserEnds ends;
      Outcome outcome = run(ends, c.before);
      outcome = run(ends, order, outcome);
      outcome = run(ends, c.after, outcome);
      // Whether a wait began depends on the order; the test below holds it.
      outcome.folder_waits = 0;
      EXPECT_EQ(outcome, c.expected);
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

// Compares the steps report by report, which the totals above cannot show. A view's end alone does
// not tell that the folder is free, so it asks for a wait and the exit then starts the engine;
// with the exit first, the start comes at once and the view's report adds nothing.
TEST(BrowserEnds, AViewFirstWaitsForTheFolderAndTheExitFirstDoesNot) {
  BrowserEnds view_first;
  EXPECT_EQ(view_first.browser_ended(0, {}), steps_of(true, false));
  EXPECT_EQ(view_first.browser_exited(BrowserExitKind::Failed, {}), steps_of(false, true));
  BrowserEnds exit_first;
  EXPECT_EQ(exit_first.browser_exited(BrowserExitKind::Failed, {}), steps_of(false, true));
  EXPECT_EQ(exit_first.browser_ended(0, {}), BrowserEndSteps{});
}

// After a restart, a report with the previous generation asks for one rebuild and no engine start,
// even 1s later, when a current view's end would count as a second end.
TEST(BrowserEnds, AnOldViewsLateReportIsNoSecondEnd) {
  BrowserEnds ends;
  run(ends, {{Report::ExitedFailed}, {Report::Made}});
  // Its page comes back in a new view, and the engine stays.
  EXPECT_EQ(run(ends, {{Report::OldViewEnded, 1s}}), outcome(0, 1));
  EXPECT_FALSE(ends.given_up());
  // A real second end within the window is one all the same.
  EXPECT_EQ(run(ends, {{Report::ViewEnded, 2s}}), outcome(0, 0, kAgain));
}

// A normal exit yields no steps and must not be remembered as the folder's release: the view's end
// after it asks for one wait and no start.
TEST(BrowserEnds, ANormalExitBringsNothingBackNorFreesALaterEnd) {
  BrowserEnds ends;
  EXPECT_EQ(run(ends, {{Report::ExitedNormal}}), Outcome{});
  // A later failure still waits for its own release.
  EXPECT_EQ(run(ends, {{Report::ViewEnded}}), outcome(0, 0, nullptr, 1));
}

TEST(BrowserEnds, AnEngineThatCannotStartIsGivenUp) {
  BrowserEnds ends;
  run(ends, {{Report::ViewEnded}, {Report::ExitedFailed}, {Report::Unmade}});
  EXPECT_TRUE(ends.given_up());
  // 60s lies beyond the 40s at which another test gets a new restart, so it is the given-up state
  // and not the guard's window that keeps this quiet.
  EXPECT_EQ(run(ends, {{Report::ViewEnded, 60s}, {Report::ExitedFailed, 60s}}), Outcome{});
  BrowserEnds rebuilt_badly;
  run(rebuilt_badly, {{Report::ExitedFailed}, {Report::Made}});
  // The reason handed in comes back unchanged as the message for the user.
  EXPECT_EQ(rebuilt_badly.rebuild_failed("no view"), steps_of(false, false, "no view"));
  EXPECT_TRUE(rebuilt_badly.given_up());
}

}  // namespace
