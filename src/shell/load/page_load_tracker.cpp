#include "shell/load/page_load_tracker.h"

#include <utility>

namespace shell {

PageLoadTracker::PageLoadTracker(std::optional<std::string> error_template)
    : template_(std::move(error_template)) {}

LoadSteps PageLoadTracker::started(NavigationId id, const std::string& url) {
  LoadSteps steps;
  if (own_page_ == OwnPage::Requested) {
    own_page_ = OwnPage::Loading;
    own_page_id_ = id;
    return steps;
  }
  if (id && attempt_ && attempt_->id == id) {
    return steps;  // a redirect
  }
  // A load given up for this one ends here, before this one starts, even if
  // the engine reports its end later.
  if (attempt_) {
    steps.reports.push_back(end_report());
  }
  // Another navigation, the user's or a page's, takes over from the error page.
  stop_timer(steps);
  shown_.reset();
  own_page_ = OwnPage::None;
  attempt_ = Attempt{id, url, std::nullopt};
  steps.reports.push_back({PageLoadEvent::Stage::Started, url});
  return steps;
}

void PageLoadTracker::committed(NavigationId id, const std::string& view_url) {
  // The error page's own commit, even in the middle of the failed load's end.
  if (own_page_loading(id) || !attempt_is(id)) {
    return;
  }
  attempt_->shown = view_url;
  recovery_.page_shown();
}

LoadSteps PageLoadTracker::failed(NavigationId id, LoadFailureKind kind,
                                  const std::string& detail) {
  LoadSteps steps;
  if (own_page_loading(id)) {
    // The error page's own load gave way to another navigation; its end
    // arms nothing.
    own_page_ = OwnPage::None;
    shown_.reset();
    return steps;
  }
  if (!attempt_is(id) || !template_ || (kind == LoadFailureKind::Aborted && attempt_->download)) {
    return steps;
  }
  if (kind == LoadFailureKind::Aborted) {
    held_ = HeldFailure{attempt_->url, detail};
    timer_armed_ = true;
    steps.arm_timer = kDownloadWait;
    return steps;
  }
  if (const std::optional<ErrorPage> page = recovery_.load_failed(kind, attempt_->url, detail)) {
    show(*page, steps);
  }
  return steps;
}

LoadSteps PageLoadTracker::finished(NavigationId id) {
  LoadSteps steps;
  // A load ends with the address it committed, whatever the view shows by
  // then (another navigation may have begun); one that never committed
  // (failed, or given up for another one) with the address it set out for.
  // It ends before the error page's own load, or in the middle.
  if (attempt_is(id)) {
    steps.reports.push_back(end_report());
    attempt_.reset();
    return steps;
  }
  if (own_page_loading(id)) {
    own_page_ = OwnPage::None;
    if (shown_ && shown_->retry_in) {
      timer_armed_ = true;
      steps.arm_timer = shown_->retry_in;
    }
  }
  return steps;
}

LoadSteps PageLoadTracker::renderer_ended(const std::string& view_url, const std::string& detail,
                                          Clock::time_point now) {
  // The page's fresh load was asked for with the end; it may have begun.
  const auto asked_at = std::exchange(renderer_end_asked_at_, std::nullopt);
  if (asked_at && now - *asked_at < kOwnRendererEndWithin) return {};
  LoadSteps steps;
  std::string url = address_to_reload(view_url);
  // A load under way ends with the process; whatever the engine says of it
  // later is not reported again.
  if (attempt_) {
    steps.reports.push_back(end_report());
    attempt_.reset();
  }
  own_page_ = OwnPage::None;
  if (template_) {
    show(recovery_.renderer_ended(std::move(url), detail, now), steps);
  }
  return steps;
}

LoadSteps PageLoadTracker::renderer_restarted(const std::string& view_url) {
  return reload_lost_page(view_url);
}

LoadSteps PageLoadTracker::renderer_end_asked(const std::string& view_url, Clock::time_point now) {
  renderer_end_asked_at_ = now;
  return reload_lost_page(view_url);
}

LoadSteps PageLoadTracker::browser_ended(const std::string& view_url) {
  return reload_lost_page(view_url);
}

LoadSteps PageLoadTracker::reload_lost_page(const std::string& view_url) {
  LoadSteps steps;
  steps.load = address_to_reload(view_url);
  if (attempt_) {
    steps.reports.push_back(end_report());
    attempt_.reset();
  }
  stop_timer(steps);
  shown_.reset();
  own_page_ = OwnPage::None;
  return steps;
}

LoadSteps PageLoadTracker::network_back() {
  if (timer_armed_ && shown_ && shown_->kind == LoadFailureKind::Unreachable) {
    return retry();
  }
  return {};
}

LoadSteps PageLoadTracker::download_started() {
  LoadSteps steps;
  if (held_) {
    stop_timer(steps);
  } else if (attempt_) {
    attempt_->download = true;
  }
  return steps;
}

LoadSteps PageLoadTracker::timer_due() {
  timer_armed_ = false;  // the timer fires once
  if (!held_) return retry();
  LoadSteps steps;
  const HeldFailure held = std::move(*held_);
  held_.reset();
  // No download came: the host cut the connection.
  if (const std::optional<ErrorPage> page =
          recovery_.load_failed(LoadFailureKind::Aborted, held.url, held.detail)) {
    show(*page, steps);
  }
  return steps;
}

PageLoadEvent PageLoadTracker::end_report() const {
  return {PageLoadEvent::Stage::Finished, attempt_->shown.value_or(attempt_->url)};
}

std::string PageLoadTracker::address_to_reload(const std::string& view_url) const {
  return shown_ ? shown_->url : attempt_ ? attempt_->url : view_url;
}

bool PageLoadTracker::own_page_loading(NavigationId id) const {
  return own_page_ == OwnPage::Loading && (!id || id == own_page_id_);
}

bool PageLoadTracker::attempt_is(NavigationId id) const {
  return attempt_ && (!id || id == attempt_->id);
}

void PageLoadTracker::show(const ErrorPage& page, LoadSteps& steps) {
  stop_timer(steps);
  shown_ = page;
  own_page_ = OwnPage::Requested;
  own_page_id_.reset();
  steps.error_page = ErrorPageLoad{page, error_page_html(*template_, page)};
}

void PageLoadTracker::stop_timer(LoadSteps& steps) {
  held_.reset();
  if (timer_armed_) {
    timer_armed_ = false;
    steps.cancel_timer = true;
  }
}

LoadSteps PageLoadTracker::retry() {
  LoadSteps steps;
  stop_timer(steps);
  if (shown_) {
    steps.load = shown_->url;
  }
  return steps;
}

}  // namespace shell
