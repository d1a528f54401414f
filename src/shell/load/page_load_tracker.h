// One view's page loads, as its engine reports them, turned into what the
// view does: the started / finished reports (one pair per attempt, whatever
// redirects or error pages come between), the shell's error page in place of
// a failed load, and when the failed address is tried again. The backend
// feeds it the engine's events and carries out the steps it returns; the
// timers, the error page's loading and the network watch stay there.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/load/error_page.h"
#include "shell/load/load_recovery.h"
#include "shell/load/page_load_event.h"

namespace shell {

// The engine's number for one navigation, the same through its redirects.
// An engine that numbers none passes nothing: it runs one load at a time and
// reports its events in order.
using NavigationId = std::optional<std::uint64_t>;

// The shell's error page, ready for the view.
struct ErrorPageLoad {
  ErrorPage page;
  std::string html;  // the packaged template filled in for `page`
};

// What the backend does after an event, in this order (load_step_runner.h).
struct LoadSteps {
  std::vector<PageLoadEvent> reports;  // for the window's page-load handler
  bool cancel_timer = false;           // stop the view's one timer
  // Put the error page in the view: it stands for the failed load, so its own
  // loads are to be fed here too.
  std::optional<ErrorPageLoad> error_page;
  std::optional<std::chrono::milliseconds> arm_timer;  // timer_due() after this long
  std::optional<std::string> load;                     // navigate the view to this address
};

class PageLoadTracker {
 public:
  using Clock = LoadRecovery::Clock;
  // How long an aborted failure waits for its download to be told.
  static constexpr std::chrono::milliseconds kDownloadWait{1000};
  // How long after the shell ends the renderer the engine's report of the
  // end is taken for the shell's own: an engine that never reports it leaves
  // a later crash a crash.
  static constexpr std::chrono::seconds kOwnRendererEndWithin{10};

  // Without an error page template, the engine's own error page stays in
  // place and nothing is tried again by itself.
  explicit PageLoadTracker(std::optional<std::string> error_template);

  // A main-frame navigation let through by the policy has started. The same
  // id again is one of its redirects, part of the same attempt.
  LoadSteps started(NavigationId id, const std::string& url);
  // The navigation's answer has begun to replace the page; the view shows
  // `view_url` now.
  void committed(NavigationId id, const std::string& view_url);
  // The navigation failed before it finished; `detail` is the engine's text.
  // An aborted one may be a download's, whose engine may tell of the
  // download before or after the failure: it is held for kDownloadWait.
  LoadSteps failed(NavigationId id, LoadFailureKind kind, const std::string& detail);
  // The navigation under way, or the one whose aborted failure is held,
  // became a download: its aborted failure is no failed page load.
  LoadSteps download_started();
  // The navigation has ended, failed or not.
  LoadSteps finished(NavigationId id);
  // The page's renderer (the engine's web or render process) died under the
  // page at `view_url`.
  LoadSteps renderer_ended(const std::string& view_url, const std::string& detail,
                           Clock::time_point now);
  // The shell ended the page's renderer itself, to load the page afresh in a
  // new one: a load under way ends there, and `load` is the address to show.
  LoadSteps renderer_restarted(const std::string& view_url);
  // The shell is ending the page's renderer itself, on an engine that reports
  // the end later, and loads the page afresh at once: a load under way ends
  // there, and `load` is the address to show. The engine's report of the end,
  // before or after that load starts, is the shell's own: no crash, nothing
  // loaded again.
  LoadSteps renderer_end_asked(const std::string& view_url, Clock::time_point now);
  // The renderer the shell meant to end was not found: no end of its own is
  // to come, and a later one is the engine's.
  void renderer_not_found() { renderer_end_asked_at_.reset(); }
  // The view is gone with the engine's browser process, `view_url` in it: a
  // load under way ends there, and `load` is the address the view that
  // replaces it is to show.
  LoadSteps browser_ended(const std::string& view_url);
  // The system reports the network back.
  LoadSteps network_back();
  // The timer has fired: a retry is due, or a held failure was no download's.
  LoadSteps timer_due();

  // Whether the next navigation to start is the error page's own, which no
  // policy sees and no report shows.
  bool error_page_requested() const { return own_page_ == OwnPage::Requested; }

 private:
  struct Attempt {
    NavigationId id;
    std::string url;                   // the address it set out for
    std::optional<std::string> shown;  // the address it committed, after its redirects
    bool download = false;             // its answer became a download
  };
  // An aborted failure waiting for a download to explain it.
  struct HeldFailure {
    std::string url;
    std::string detail;
  };
  // Where the error page's own load stands: asked for, and begun.
  enum class OwnPage { None, Requested, Loading };

  // The end of the open attempt, as reported.
  PageLoadEvent end_report() const;
  // The address to load again: the one the error page stands for, or the
  // one under way, or the page shown.
  std::string address_to_reload(const std::string& view_url) const;
  // The page is gone from under the view, by no fault of its own: its load
  // ends, and it is loaded again, in this view or in the one replacing it.
  LoadSteps reload_lost_page(const std::string& view_url);
  bool own_page_loading(NavigationId id) const;
  bool attempt_is(NavigationId id) const;
  void show(const ErrorPage& page, LoadSteps& steps);
  void stop_timer(LoadSteps& steps);
  LoadSteps retry();

  std::optional<std::string> template_;
  LoadRecovery recovery_;
  std::optional<Attempt> attempt_;  // the attempt whose end is still to be reported
  OwnPage own_page_ = OwnPage::None;
  NavigationId own_page_id_;
  std::optional<ErrorPage> shown_;  // the error page in the view, or on its way
  std::optional<HeldFailure> held_;
  bool timer_armed_ = false;
  // When the shell asked for the renderer's end whose report is still to come.
  std::optional<Clock::time_point> renderer_end_asked_at_;
};

}  // namespace shell
