/*
 * Remembers the last fit so that a new measurement can be told from a repeated one, and places the
 * frame using the newly fitted size rather than the old.
 */
#include "shell/screens/window_fitter.h"

#include <cmath>

namespace shell {

FitSteps WindowFitter::refit(const ScreenMeasure& measure, Placement placement) {
  FitSteps steps;
  steps.fit = fit_window(layout_, measure.work_area, measure.frame, measure.scale);
  // Before the first fit `applied_` is empty and differs from any fit, so the first call reports a
  // change. The comparison must precede the assignment below.
  steps.fit_changed = steps.fit != applied_;
  applied_ = steps.fit;
  const FrameInsets& frame = measure.frame;
  steps.frame = {measure.origin.x, measure.origin.y,
                 steps.fit.client.width + frame.left + frame.right,
                 steps.fit.client.height + frame.top + frame.bottom};
  if (placement == Placement::Inside ||
      (placement == Placement::WhenRefitted && steps.fit_changed)) {
    const PixelPoint placed = place_frame(steps.frame, measure.work_area);
    steps.moved = placed != measure.origin;
    steps.frame.x = placed.x;
    steps.frame.y = placed.y;
  }
  return steps;
}

std::optional<double> zoom_to_restore(double fitted, double reported) {
  // The engines keep a zoom as a double: what they were given comes back
  // the same, or within rounding.
  constexpr double kSameZoom = 1e-9;
  // With 0.8 fitted, a reported 1.0 returns 0.8; 0.8 itself returns nothing, so nothing is set
  // back.
  if (std::abs(reported - fitted) <= kSameZoom) return std::nullopt;
  return fitted;
}

}  // namespace shell
