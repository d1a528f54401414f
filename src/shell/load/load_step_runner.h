// The tracker's steps carried out, in their order, through the few things a
// backend's view can do: each backend implements these and nothing of the
// order or the conditions between them.
#pragma once

#include <chrono>
#include <string>

#include "shell/load/page_load_tracker.h"

namespace shell {

class LoadStepRunner {
 public:
  virtual ~LoadStepRunner() = default;

  // Carries out `steps`: reports, timer, error page, timer, load.
  void carry_out(const LoadSteps& steps);

 protected:
  virtual void report(const PageLoadEvent& event) = 0;
  virtual void show_error_page(const ErrorPageLoad& page) = 0;
  // One timer a view: arming it again replaces the one armed.
  virtual void arm_timer(std::chrono::milliseconds wait) = 0;
  virtual void cancel_timer() = 0;
  virtual void load(const std::string& url) = 0;
};

}  // namespace shell
