/*
 * Carries out one set of steps in a fixed order: cancelling comes before arming, or it would stop
 * the new timer.
 */
#include "shell/load/load_step_runner.h"

namespace shell {

void LoadStepRunner::carry_out(const LoadSteps& steps) {
  for (const PageLoadEvent& event : steps.reports) report(event);
  if (steps.cancel_timer) cancel_timer();
  if (steps.error_page) show_error_page(*steps.error_page);
  if (steps.arm_timer) arm_timer(*steps.arm_timer);
  if (steps.load) load(*steps.load);
}

}  // namespace shell
