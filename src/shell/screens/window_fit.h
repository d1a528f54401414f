// How a window of fixed layout size fits the screen it is on. On a work area
// that holds it the window keeps its size at the monitor's scale; on a smaller
// one it takes the largest size that fits, in the layout's own aspect, and the
// view zooms out by as much, so that pages still lay out at the layout size
// and only look smaller. Never smaller than kMinimumZoom, which still reads;
// a work area smaller than that leaves the frame's top-left corner, with its
// title bar, on the screen.
//
// Pixels are the window system's: physical ones on Windows, GDK's application
// pixels on Linux (where the scale is then 1, GDK having applied its own).
#pragma once

namespace shell {

struct PixelSize {
  int width = 0;
  int height = 0;

  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

struct PixelPoint {
  int x = 0;
  int y = 0;

  friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// What the frame adds around the client area on each side.
struct FrameInsets {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

struct WindowFit {
  PixelSize client;   // the client area
  double zoom = 1.0;  // the view's zoom; 1 when the window keeps its size

  friend bool operator==(const WindowFit&, const WindowFit&) = default;
};

inline constexpr double kMinimumZoom = 0.5;

// `layout` is the client size in logical pixels; `scale` the window system's
// pixels per logical pixel on the monitor. Both are positive.
WindowFit fit_window(PixelSize layout, PixelRect work_area, FrameInsets frame, double scale);

// Where a frame at `frame` goes: where it is when it lies inside the work
// area, else moved in on each side as little as it takes; along a side
// longer than the work area's, at the work area's start.
PixelPoint place_frame(PixelRect frame, PixelRect work_area);

}  // namespace shell
