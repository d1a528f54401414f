// A view's page loads as the engine reports them, and what the view does
// about them: one started / finished pair per attempt, the error page in
// place of a failed load, and when the failed address is tried again.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "shell/load/page_load_tracker.h"

namespace {

using namespace std::chrono_literals;
using shell::LoadFailureKind;
using shell::LoadSteps;
using shell::NavigationId;
using shell::PageLoadTracker;

constexpr char kTemplate[] = "<script>var failure = __VANU_FAILURE__;</script>";
constexpr char kStart[] = "https://h5.vanu.app/exeIndex.php";
constexpr char kOther[] = "https://h5.vanu.app/other";
// What the engine's view says while it shows the error page.
constexpr char kBlank[] = "about:blank";

// One event of the engine, or of the system, as the backend feeds it.
struct Event {
  enum class Kind {
    Started,
    Committed,
    Failed,
    Finished,
    RendererEnded,
    RendererRestarted,
    RendererEndAsked,
    RendererNotFound,
    BrowserEnded,
    NetworkBack,
    TimerDue,
    DownloadStarted
  };
  Kind kind;
  // Empty for an engine that numbers nothing, and for events that belong to no navigation, such as
  // the timer or the network.
  NavigationId id;
  // What it holds depends on the kind: the address set out for on Started, the view's own address
  // on Committed and on the renderer and browser events that take one, empty where the tracker
  // takes no address.
  std::string url;
  // Read for the Failed kind alone; elsewhere it is filler.
  LoadFailureKind failure = LoadFailureKind::Failed;
  std::chrono::seconds at{};  // for the engine's end
};

// The builders from here on fill Event by position, so a change in the order of its fields has to
// be carried through all of them.
Event started(NavigationId id, std::string url) {
  return {Event::Kind::Started, id, std::move(url)};
}
Event committed(NavigationId id, std::string view_url) {
  return {Event::Kind::Committed, id, std::move(view_url)};
}
Event failed(NavigationId id, LoadFailureKind kind) {
  return {Event::Kind::Failed, id, "", kind};
}
Event finished(NavigationId id) {
  return {Event::Kind::Finished, id, ""};
}
Event renderer_ended(std::string view_url, std::chrono::seconds at) {
  // The failure kind is passed just to reach `at`, the field behind it.
  return {Event::Kind::RendererEnded, std::nullopt, std::move(view_url), LoadFailureKind::Failed,
          at};
}
Event renderer_restarted(std::string view_url) {
  return {Event::Kind::RendererRestarted, std::nullopt, std::move(view_url)};
}
Event renderer_end_asked(std::string view_url, std::chrono::seconds at = 0s) {
  return {Event::Kind::RendererEndAsked, std::nullopt, std::move(view_url), LoadFailureKind::Failed,
          at};
}
Event renderer_not_found() {
  return {Event::Kind::RendererNotFound, std::nullopt, ""};
}
Event browser_ended(std::string view_url) {
  return {Event::Kind::BrowserEnded, std::nullopt, std::move(view_url)};
}
Event network_back() {
  return {Event::Kind::NetworkBack, std::nullopt, ""};
}
Event timer_due() {
  return {Event::Kind::TimerDue, std::nullopt, ""};
}
Event download_started() {
  return {Event::Kind::DownloadStarted, std::nullopt, ""};
}

// The error page's own load, as the engine reports it: `id` is the number the
// engine gives it, nothing for an engine that numbers none.
std::vector<Event> error_page_load(NavigationId id) {
  // The view reports about:blank here and not the failed address, so the tracker has to remember
  // for itself which address the page stands for.
  return {started(id, kBlank), committed(id, kBlank), finished(id)};
}

const char* kind_name(LoadFailureKind kind) {
  // Without a default label a compiler can warn when a kind is added and not named here; the "?"
  // is for a value outside the enum.
  switch (kind) {
    case LoadFailureKind::Cancelled:
      return "cancelled";
    case LoadFailureKind::Unreachable:
      return "unreachable";
    case LoadFailureKind::Aborted:
      return "aborted";
    case LoadFailureKind::Insecure:
      return "insecure";
    case LoadFailureKind::Failed:
      return "failed";
    case LoadFailureKind::RendererEnded:
      return "ended";
  }
  return "?";
}

std::string ms(std::chrono::milliseconds wait) {
  return std::to_string(wait.count()) + "ms";
}

// The steps, one line each, in the order the backend carries them out.
void write_steps(const LoadSteps& steps, std::vector<std::string>& out) {
  // Reports come before the other steps, so a set that starts a load and stops a timer reads as
  // "started" and then "cancel timer".
  for (const shell::PageLoadEvent& report : steps.reports) {
    const bool start = report.stage == shell::PageLoadEvent::Stage::Started;
    out.push_back((start ? "started " : "finished ") + report.url);
  }
  if (steps.cancel_timer) out.push_back("cancel timer");
  // The line names the kind, the address and the wait. "retry 0ms" is a reload at once and "retry
  // never" an empty wait; the two are different outcomes.
  if (steps.error_page) {
    const shell::ErrorPage& page = steps.error_page->page;
    out.push_back(std::string("error page ") + kind_name(page.kind) + " " + page.url + " retry " +
                  (page.retry_in ? ms(*page.retry_in) : "never"));
  }
  if (steps.arm_timer) out.push_back("arm timer " + ms(*steps.arm_timer));
  if (steps.load) out.push_back("load " + *steps.load);
}

// Feeds the events to one tracker and gathers the steps into a single flat list. The list does not
// show which event gave which line, so the cases pin the order of steps and not the event behind
// each.
std::vector<std::string> run(PageLoadTracker& tracker, const std::vector<Event>& events) {
  const PageLoadTracker::Clock::time_point origin{};
  std::vector<std::string> out;
  for (const Event& event : events) {
    switch (event.kind) {
      case Event::Kind::Started:
        write_steps(tracker.started(event.id, event.url), out);
        break;
      case Event::Kind::Committed:
        // Committing writes no steps here; what it changed shows later, in the address that the
        // finished line carries.
        tracker.committed(event.id, event.url);
        break;
      case Event::Kind::Failed:
        write_steps(tracker.failed(event.id, event.failure, "engine text"), out);
        break;
      case Event::Kind::Finished:
        write_steps(tracker.finished(event.id), out);
        break;
      case Event::Kind::RendererEnded:
        write_steps(tracker.renderer_ended(event.url, "crashed", origin + event.at), out);
        break;
      case Event::Kind::RendererRestarted:
        write_steps(tracker.renderer_restarted(event.url), out);
        break;
      case Event::Kind::RendererEndAsked:
        write_steps(tracker.renderer_end_asked(event.url, origin + event.at), out);
        break;
      case Event::Kind::RendererNotFound:
        // Writes no steps either; it withdraws the expectation that renderer_end_asked set up,
        // which shows when an end is reported afterwards.
        tracker.renderer_not_found();
        break;
      case Event::Kind::BrowserEnded:
        write_steps(tracker.browser_ended(event.url), out);
        break;
      case Event::Kind::NetworkBack:
        write_steps(tracker.network_back(), out);
        break;
      case Event::Kind::TimerDue:
        write_steps(tracker.timer_due(), out);
        break;
      case Event::Kind::DownloadStarted:
        write_steps(tracker.download_started(), out);
        break;
    }
  }
  return out;
}

std::vector<Event> joined(std::initializer_list<std::vector<Event>> parts) {
  std::vector<Event> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct Case {
  const char* name;
  std::vector<Event> events;
  std::vector<std::string> steps;
};

// A new tracker for each case, so no wait, timer or number carries over from the one before.
void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageLoadTracker tracker(kTemplate);
    EXPECT_EQ(run(tracker, c.events), c.steps);
  }
}

const auto kUnreachable = LoadFailureKind::Unreachable;
const std::string kStarted = std::string("started ") + kStart;
const std::string kFinished = std::string("finished ") + kStart;

// An engine that numbers its navigations and raises a redirect as a new
// start with the same number, and reports a replaced load's end late.
TEST(PageLoadTracker, NumberedNavigationsReportOnePairPerAttempt) {
  // A second start with number 1 is a redirect and gives no line of its own; the end then reports
  // the committed address, or the first one when nothing was committed. Once number 2 starts, load
  // 1 is given up: its end is reported ahead of the new start, and a late failed(1) raises no
  // error page. After a failure the retry timer is armed when the error page's own load ends, not
  // when the failure comes in.
  check({
      {"an ordinary load",
       {started(1, kStart), committed(1, kStart), finished(1)},
       {kStarted, kFinished}},
      {"a redirect is part of the same attempt",
       {started(1, kStart), started(1, kOther), committed(1, kOther), finished(1)},
       {kStarted, std::string("finished ") + kOther}},
      {"a load that never committed ends with the address it set out for",
       {started(1, kStart), started(1, kOther), failed(1, LoadFailureKind::Cancelled), finished(1)},
       {kStarted, kFinished}},
      {"a load given up for another ends before the other starts",
       {started(1, kStart), started(2, kOther), failed(1, LoadFailureKind::Cancelled), finished(1),
        committed(2, kOther), finished(2)},
       {kStarted, kFinished, std::string("started ") + kOther, std::string("finished ") + kOther}},
      {"a failure of a load already given up shows nothing",
       {started(1, kStart), started(2, kOther), failed(1, kUnreachable), finished(1),
        committed(2, kOther), finished(2)},
       {kStarted, kFinished, std::string("started ") + kOther, std::string("finished ") + kOther}},
      {"a failed load: its pair, then the error page, whose own load is not reported",
       joined({{started(1, kStart), failed(1, kUnreachable), finished(1)}, error_page_load(2)}),
       {kStarted, std::string("error page unreachable ") + kStart + " retry 2000ms", kFinished,
        "arm timer 2000ms"}},
  });
}

// An engine that numbers nothing and reports one load at a time, in order.
TEST(PageLoadTracker, UnnumberedLoadsReportOnePairPerAttempt) {
  // Without numbers the order of events is all there is to go by. In the third case two ends
  // follow each other, one for the failed load and one for the error page, and they must come out
  // as one finished line and one armed timer. An error page that is itself cancelled arms no
  // timer, so no retry cuts in on the navigation that replaced it.
  check({
      {"the end reports the address shown once committed",
       {started(std::nullopt, kStart), committed(std::nullopt, kStart + std::string("#top")),
        finished(std::nullopt)},
       {kStarted, kFinished + "#top"}},
      {"a load given up for another",
       {started(std::nullopt, kStart), failed(std::nullopt, LoadFailureKind::Cancelled),
        finished(std::nullopt), started(std::nullopt, kOther), committed(std::nullopt, kOther),
        finished(std::nullopt)},
       {kStarted, kFinished, std::string("started ") + kOther, std::string("finished ") + kOther}},
      {"the failed load ends after the error page's load has begun",
       {started(std::nullopt, kStart), failed(std::nullopt, kUnreachable),
        started(std::nullopt, kBlank), committed(std::nullopt, kBlank), finished(std::nullopt),
        finished(std::nullopt),
        // The error page's commit was not the host answering: the next wait is longer.
        timer_due(), started(std::nullopt, kStart), failed(std::nullopt, kUnreachable),
        finished(std::nullopt)},
       {kStarted, std::string("error page unreachable ") + kStart + " retry 2000ms", kFinished,
        "arm timer 2000ms", std::string("load ") + kStart, kStarted,
        std::string("error page unreachable ") + kStart + " retry 4000ms", kFinished}},
      {"the error page's own load given up for another navigation arms nothing",
       {started(std::nullopt, kStart), failed(std::nullopt, kUnreachable), finished(std::nullopt),
        started(std::nullopt, kBlank), failed(std::nullopt, LoadFailureKind::Cancelled),
        finished(std::nullopt), started(std::nullopt, kOther)},
       {kStarted, std::string("error page unreachable ") + kStart + " retry 2000ms", kFinished,
        std::string("started ") + kOther}},
  });
}

// Which failures are tried again, and when: by the timer, at once when the
// network comes back, or only by a navigation of the user's.
TEST(PageLoadTracker, RetriesAsTheFailureAllows) {
  const std::vector<Event> unreachable =
      joined({{started(1, kStart), failed(1, kUnreachable), finished(1)}, error_page_load(2)});
  const std::vector<Event> insecure =
      joined({{started(1, kStart), failed(1, LoadFailureKind::Insecure), finished(1)},
              error_page_load(2)});
  const std::string shown_unreachable =
      std::string("error page unreachable ") + kStart + " retry 2000ms";
  const std::string shown_insecure = std::string("error page insecure ") + kStart + " retry never";
  // network_back acts when an error page with a wait is on show: it cancels the timer and loads
  // the address. Before that page is up it does nothing, and the timer armed afterwards does the
  // work; for Insecure and Failed it gives no step at all. A navigation of the user's is not held
  // back by the kind: on the insecure site it runs, fails, and again gets a page without a wait.
  check({
      {"the timer tries the address again",
       joined({unreachable, {timer_due(), started(3, kStart), committed(3, kStart), finished(3)}}),
       {kStarted, shown_unreachable, kFinished, "arm timer 2000ms", std::string("load ") + kStart,
        kStarted, kFinished}},
      {"the network coming back cuts the wait short",
       joined({unreachable, {network_back(), started(3, kStart)}}),
       {kStarted, shown_unreachable, kFinished, "arm timer 2000ms", "cancel timer",
        std::string("load ") + kStart, kStarted}},
      {"the network coming back before the error page is up waits for the timer",
       joined({{started(1, kStart), failed(1, kUnreachable), network_back(), finished(1)},
               error_page_load(2)}),
       {kStarted, shown_unreachable, kFinished, "arm timer 2000ms"}},
      {"a bad certificate is never tried again by itself",
       joined({insecure, {network_back()}}),
       {kStarted, shown_insecure, kFinished}},
      {"another engine error is shown and not tried again",
       joined({{started(1, kStart), failed(1, LoadFailureKind::Failed), finished(1)},
               error_page_load(2),
               {network_back()}}),
       {kStarted, std::string("error page failed ") + kStart + " retry never", kFinished}},
      {"a cancelled load shows no error page",
       {started(1, kStart), failed(1, LoadFailureKind::Cancelled), finished(1)},
       {kStarted, kFinished}},
      {"the retry button's navigation stops the timer",
       joined({unreachable, {started(3, kStart), committed(3, kStart), finished(3)}}),
       {kStarted, shown_unreachable, kFinished, "arm timer 2000ms", kStarted, "cancel timer",
        kFinished}},
      {"the retry button on an insecure site tries once more",
       joined({insecure, {started(3, kStart), failed(3, LoadFailureKind::Insecure), finished(3)}}),
       {kStarted, shown_insecure, kFinished, kStarted, shown_insecure, kFinished}},
  });
}

// A link whose answer is a download: the engine ends its navigation as
// aborted, and tells of the download before or after that end, or between
// the failure and the end. In no order does the error page stand in for the
// page; an aborted navigation that no download explains is an unreachable host.
TEST(PageLoadTracker, ADownloadsAbortedNavigationIsNoFailureInAnyOrder) {
  const auto kAborted = LoadFailureKind::Aborted;
  // The one timer has two uses: here it gives a download time to show up before the failure is
  // believed, later it counts down to the retry. What timer_due does therefore depends on what is
  // pending.
  const std::string wait = "arm timer " + ms(PageLoadTracker::kDownloadWait);
  const std::string shown_unreachable =
      std::string("error page unreachable ") + kStart + " retry 2000ms";
  // Load 1's end is reported without waiting for the verdict; it is the error page that is held.
  // If timer_due comes first, the abort is shown as unreachable and the retry timer is armed for
  // 2000 ms once that page is up. If a download or another navigation comes first, the timer is
  // cancelled, and in the last case a timer_due that still arrives gives no step. Unreachable is
  // shown even after a download.
  check({
      {"the download, then the failure",
       {started(1, kStart), download_started(), failed(1, kAborted), finished(1)},
       {kStarted, kFinished}},
      {"the failure, then the download, then the end",
       {started(1, kStart), failed(1, kAborted), download_started(), finished(1)},
       {kStarted, wait, "cancel timer", kFinished}},
      {"the failure and the end, then the download",
       {started(1, kStart), failed(1, kAborted), finished(1), download_started()},
       {kStarted, wait, kFinished, "cancel timer"}},
      {"no download: the host cut the connection",
       joined({{started(1, kStart), failed(1, kAborted), finished(1), timer_due()},
               error_page_load(2)}),
       {kStarted, wait, kFinished, shown_unreachable, "arm timer 2000ms"}},
      {"a download hides no other failure",
       {started(1, kStart), download_started(), failed(1, kUnreachable), finished(1)},
       {kStarted, shown_unreachable, kFinished}},
      {"the next navigation takes over from a held failure",
       {started(1, kStart), failed(1, kAborted), finished(1), started(2, kOther), timer_due()},
       {kStarted, wait, kFinished, std::string("started ") + kOther, "cancel timer"}},
  });
}

// Calls the tracker directly instead of through run(), so that error_page_requested() and the
// steps of single calls can be checked on the way.
TEST(PageLoadTracker, WaitsLongerAfterEachFailureUntilTheHostAnswers) {
  PageLoadTracker tracker(kTemplate);
  std::vector<std::string> waits;
  std::uint64_t id = 0;
  // Plays one load of kStart, and on failure the error page and the timer after it. The ASSERTs
  // leave the lambda and not the test, so later attempts would still run.
  const auto attempt = [&](bool answers) {
    // Kept apart from `id`, which moves on again for the error page; a start that repeats the
    // current number would read as a redirect.
    const std::uint64_t own = ++id;
    tracker.started(own, kStart);
    // A page that commits and ends counts as an answer and puts the next wait back to 2000 ms.
    if (answers) {
      tracker.committed(own, kStart);
      tracker.finished(own);
      return;
    }
    tracker.failed(own, kUnreachable, "");
    tracker.finished(own);
    const std::uint64_t page = ++id;
    // The flag lasts from the failure to the start of the error page's load, which uses it up.
    // decide_navigation takes a flag of the same name to let about:blank through.
    ASSERT_TRUE(tracker.error_page_requested());
    tracker.started(page, kBlank);
    EXPECT_FALSE(tracker.error_page_requested());
    tracker.committed(page, kBlank);
    const LoadSteps steps = tracker.finished(page);
    ASSERT_TRUE(steps.arm_timer.has_value());
    waits.push_back(ms(*steps.arm_timer));
    ASSERT_EQ(tracker.timer_due().load, std::optional<std::string>(kStart));
  };
  // The waits are 2, 4, 8 and 16 s, then 30 twice, where doubling would give 32 and 64. The
  // attempt that answers adds no wait, and the one after it begins at 2 s again, which makes seven
  // entries for eight attempts.
  for (int i = 0; i < 6; ++i) attempt(false);
  attempt(true);
  attempt(false);
  EXPECT_EQ(waits, (std::vector<std::string>{"2000ms", "4000ms", "8000ms", "16000ms", "30000ms",
                                             "30000ms", "2000ms"}));
}

// The engine's web process dies under the page: it is loaded again at once,
// unless it died a moment ago too, when the error page waits for the user.
TEST(PageLoadTracker, TheEngineEndingReloadsOnceThenWaitsForTheUser) {
  const std::vector<Event> shown = {started(1, kStart), committed(1, kStart), finished(1)};
  // Begins with timer_due because even a reload at once goes through the timer, armed for 0 ms
  // when the error page is up.
  const std::vector<Event> reloaded = {timer_due(), started(3, kStart), committed(3, kStart),
                                       finished(3)};
  const std::string reload_page = std::string("error page ended ") + kStart + " retry 0ms";
  const std::string waiting_page = std::string("error page ended ") + kStart + " retry never";
  // With the first end at 0 s, one at 29 s waits for the user, and network_back does not start it
  // either, while one at 30 s is reloaded. When the process dies during a load or under the error
  // page the view says about:blank, and the address reloaded is the one the load or page stood
  // for. renderer_restarted gives a bare load step: no error page, no timer, and no regard for how
  // recent the last end was.
  check({
      {"a second end within 30 s waits",
       joined({shown,
               {renderer_ended(kStart, 0s)},
               error_page_load(2),
               reloaded,
               {renderer_ended(kStart, 29s)},
               error_page_load(4),
               {network_back()}}),
       {kStarted, kFinished, reload_page, "arm timer 0ms", std::string("load ") + kStart, kStarted,
        kFinished, waiting_page}},
      {"a second end 30 s later reloads again",
       joined({shown,
               {renderer_ended(kStart, 0s)},
               error_page_load(2),
               reloaded,
               {renderer_ended(kStart, 30s)},
               error_page_load(4)}),
       {kStarted, kFinished, reload_page, "arm timer 0ms", std::string("load ") + kStart, kStarted,
        kFinished, reload_page, "arm timer 0ms"}},
      {"a load under way ends with the process, and its late end is not reported",
       joined(
           {{started(1, kStart), renderer_ended(kBlank, 0s), failed(1, kUnreachable), finished(1)},
            error_page_load(2)}),
       {kStarted, kFinished, reload_page, "arm timer 0ms"}},
      {"the shell's own restart right after an end loads the page, past the guard",
       joined({shown,
               {renderer_ended(kStart, 0s)},
               error_page_load(2),
               reloaded,
               {renderer_restarted(kStart)}}),
       {kStarted, kFinished, reload_page, "arm timer 0ms", std::string("load ") + kStart, kStarted,
        kFinished, std::string("load ") + kStart}},
      {"an end under the error page reloads the address it stood for",
       joined({{started(1, kStart), failed(1, LoadFailureKind::Failed), finished(1)},
               error_page_load(2),
               {renderer_ended(kBlank, 0s)}}),
       {kStarted, std::string("error page failed ") + kStart + " retry never", kFinished,
        reload_page}},
  });
}

// "重新加载" on a hung page, on an engine that reports the renderer's end
// later: the shell ends the renderer and loads the page at once, and the
// engine may report the end before or after that load starts, then its own
// error page under a number of its own. Each order: the page loaded once, no
// error page, nothing loaded a second time.
TEST(PageLoadTracker, TheShellsOwnRendererEndLoadsThePageOnceInEitherOrder) {
  const std::vector<Event> shown = {started(1, kStart), committed(1, kStart), finished(1)};
  // Number 9 was not seen starting, so neither its failure nor its end may produce a step.
  const std::vector<Event> engine_error_page = {failed(9, LoadFailureKind::Failed), finished(9)};
  const std::vector<Event> fresh_load = {started(2, kStart), committed(2, kStart), finished(2)};
  const std::vector<std::string> once = {kStarted, kFinished, std::string("load ") + kStart,
                                         kStarted, kFinished};
  // An end reported within 1 s of the ask in these cases is taken as the one asked for and gives
  // no step; one 10 s after is a crash. That crash still reloads at 0 ms, so the ask itself does
  // not count as an end for the 30 s rule. renderer_not_found drops the expectation, and an end at
  // the very time of the ask is then a crash as well. After a crash the ask also cancels the 0 ms
  // timer, which would otherwise load the page a second time.
  check({
      {"the end reported before the fresh load starts",
       joined({shown,
               {renderer_end_asked(kStart), renderer_ended(kBlank, 0s)},
               engine_error_page,
               fresh_load}),
       once},
      {"the end reported after the fresh load started",
       joined({shown,
               {renderer_end_asked(kStart), started(2, kStart), renderer_ended(kStart, 0s)},
               engine_error_page,
               {committed(2, kStart), finished(2)}}),
       once},
      {"a load under way when the end is asked ends there",
       {started(1, kOther), renderer_end_asked(kBlank), started(2, kOther),
        renderer_ended(kOther, 0s), committed(2, kOther), finished(2)},
       {std::string("started ") + kOther, std::string("finished ") + kOther,
        std::string("load ") + kOther, std::string("started ") + kOther,
        std::string("finished ") + kOther}},
      {"right after a crash it loads the page past the guard",
       joined({shown,
               {renderer_ended(kStart, 0s)},
               error_page_load(3),
               {renderer_end_asked(kBlank, 1s), renderer_ended(kBlank, 2s)},
               {started(4, kStart), committed(4, kStart), finished(4)}}),
       {kStarted, kFinished, std::string("error page ended ") + kStart + " retry 0ms",
        "arm timer 0ms", "cancel timer", std::string("load ") + kStart, kStarted, kFinished}},
      {"an end reported long after the ask is a crash",
       joined({shown, {renderer_end_asked(kStart, 0s)}, fresh_load, {renderer_ended(kStart, 10s)}}),
       {kStarted, kFinished, std::string("load ") + kStart, kStarted, kFinished,
        std::string("error page ended ") + kStart + " retry 0ms"}},
      {"with no renderer found, a later end is a crash",
       joined({shown,
               {renderer_end_asked(kStart), renderer_not_found()},
               fresh_load,
               {renderer_ended(kStart, 0s)}}),
       {kStarted, kFinished, std::string("load ") + kStart, kStarted, kFinished,
        std::string("error page ended ") + kStart + " retry 0ms"}},
  });
}

TEST(PageLoadTracker, TheErrorPageIsThePackagedTemplateFilledIn) {
  PageLoadTracker tracker(kTemplate);
  tracker.started(1, kStart);
  const LoadSteps steps = tracker.failed(1, kUnreachable, "Connection refused");
  ASSERT_TRUE(steps.error_page.has_value());
  EXPECT_EQ(steps.error_page->html, shell::error_page_html(kTemplate, steps.error_page->page));
  // The comparison above would also hold if the detail had been lost on the way, so the text is
  // looked for by itself.
  EXPECT_NE(steps.error_page->html.find("Connection refused"), std::string::npos);
}

TEST(PageLoadTracker, WithoutATemplateTheEnginesOwnPageStays) {
  // Without a template there is no page for a retry to hang on: the failure arms no timer, and
  // neither the renderer's end nor the network coming back gives a load.
  PageLoadTracker tracker(std::nullopt);
  EXPECT_EQ(run(tracker, {started(1, kStart), failed(1, kUnreachable), finished(1),
                          renderer_ended(kStart, 0s), network_back()}),
            (std::vector<std::string>{kStarted, kFinished}));
  EXPECT_FALSE(tracker.error_page_requested());
}

// The browser process ended: the view is gone, and a new one is to show what
// this one stood for.
TEST(PageLoadTracker, LostViewIsReplacedAtItsAddress) {
  const std::vector<Event> failed_load =
      joined({{started(1, kStart), failed(1, kUnreachable), finished(1)}, error_page_load(2)});
  // The view's address, here kOther, is used when a page is on show. With a load under way or the
  // error page up it is about:blank, and the address the tracker remembers is loaded instead. The
  // pending retry is cancelled, since the address is loaded at once. The new view counts from 1
  // again, so the old numbers must be forgotten for its first start to be reported as a new load.
  check({
      {"the page shown",
       {started(1, kStart), committed(1, kStart), finished(1), browser_ended(kOther)},
       {kStarted, kFinished, std::string("load ") + kOther}},
      {"a load under way ends, and is loaded again",
       {started(1, kStart), browser_ended(kBlank)},
       {kStarted, kFinished, std::string("load ") + kStart}},
      {"the error page: its address, without its retry",
       joined({failed_load, {browser_ended(kBlank)}}),
       {kStarted, std::string("error page unreachable ") + kStart + " retry 2000ms", kFinished,
        "arm timer 2000ms", "cancel timer", std::string("load ") + kStart}},
      {"the new view's loads are reported afresh",
       joined({failed_load,
               {browser_ended(kBlank), started(1, kStart), committed(1, kStart), finished(1)}}),
       {kStarted, std::string("error page unreachable ") + kStart + " retry 2000ms", kFinished,
        "arm timer 2000ms", "cancel timer", std::string("load ") + kStart, kStarted, kFinished}},
  });
}

}  // namespace
