#include "shell/load/hung_page.h"

namespace shell {

HungPageQuestion hung_page_question(const std::string& product_name) {
  return {.title = product_name,
          .message = "此页面无响应。您可以等待它恢复响应，或重新加载此页面。",
          .wait_label = "等待",
          .reload_label = "重新加载"};
}

HungPageSteps HungPage::unresponsive(Clock::time_point now) {
  hung_ = true;
  last_report_ = now;
  const bool maybe_late = reports_ == Reports::Repeated && new_document_at_ &&
                          now < *new_document_at_ + kLateReportWithin;
  new_document_at_.reset();
  HungPageSteps steps;
  // A hang that goes on repeats its report in a few seconds, and asks then.
  if (!maybe_late && !asking_ && (!quiet_until_ || now >= *quiet_until_)) steps = ask();
  if (reports_ == Reports::Repeated) steps.check_at = now + kQuietMeansRecovered;
  return steps;
}

HungPageSteps HungPage::responsive() {
  hung_ = false;
  quiet_until_.reset();
  HungPageSteps steps;
  steps.take_down = asking_;
  asking_ = false;
  return steps;
}

HungPageSteps HungPage::new_document(Clock::time_point now) {
  new_document_at_ = now;
  return responsive();
}

HungPageSteps HungPage::answered(Answer answer, Clock::time_point now) {
  HungPageSteps steps;
  if (!asking_) return steps;
  asking_ = false;
  if (answer == Answer::Reload) {
    // A new renderer starts the page afresh; a new hang is a new question.
    hung_ = false;
    quiet_until_.reset();
    steps.restart = true;
    return steps;
  }
  quiet_until_ = now + kQuietAfterWait;
  // An engine that reports a hang once is asked about it again then.
  if (reports_ == Reports::Changes) steps.check_at = quiet_until_;
  return steps;
}

HungPageSteps HungPage::check_due(Clock::time_point now) {
  if (!hung_) return {};
  if (reports_ == Reports::Repeated) {
    return now - last_report_ >= kQuietMeansRecovered ? responsive() : HungPageSteps{};
  }
  if (asking_ || (quiet_until_ && now < *quiet_until_)) return {};
  return ask();
}

HungPageSteps HungPage::ask() {
  asking_ = true;
  quiet_until_.reset();
  HungPageSteps steps;
  steps.ask = true;
  return steps;
}

}  // namespace shell
