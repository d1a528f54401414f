// A fixed-size window kept fitted to its monitor's work area: from what the
// backend measured, the size and zoom to apply (fit_window) and where the
// frame goes (place_frame), in that order, the same on every platform. It
// also holds the view to the fit's zoom, which an engine may change by
// itself.
#pragma once

#include <optional>

#include "shell/screens/window_fit.h"

namespace shell {

// What the backend measured, in the window system's pixels.
struct ScreenMeasure {
  PixelRect work_area;
  FrameInsets frame;   // zero until the window manager has framed the window
  double scale = 1.0;  // the window system's pixels per logical pixel
  PixelPoint origin;   // where the frame's top-left corner is, or is to be
};

// Where the frame goes after the fit.
enum class Placement {
  Keep,          // where it is: the user may be dragging it there
  Inside,        // inside the work area
  WhenRefitted,  // inside the work area when the fit changed, else where it is
};

struct FitSteps {
  WindowFit fit;
  bool fit_changed = false;  // the client size and zoom differ from the last applied
  PixelRect frame;           // the frame's place and outer size
  bool moved = false;        // the frame's place differs from the measured origin
};

class WindowFitter {
 public:
  // `layout`: the client size in logical pixels; both sides positive.
  explicit WindowFitter(PixelSize layout) : layout_(layout) {}

  FitSteps refit(const ScreenMeasure& measure, Placement placement);
  // The zoom that keeps pages at the layout size; 1 before the first fit.
  double zoom() const { return applied_ ? applied_->zoom : 1.0; }

 private:
  const PixelSize layout_;
  std::optional<WindowFit> applied_;
};

// The engine reports the view's zoom as `reported`: the zoom to set back
// when it is not the fitted one. Engines reset the zoom on their own (one on
// a cancelled navigation), and a page then lays out at another size.
std::optional<double> zoom_to_restore(double fitted, double reported);

}  // namespace shell
