/*
 * Computes a client size and zoom for a work area, and separately where the frame goes. Shrinking
 * moves in whole steps of the layout's reduced aspect, so the client keeps exact proportions
 * without rounding.
 */
#include "shell/screens/window_fit.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace shell {
namespace {

// The smallest whole client size in the layout's aspect, and how many of
// it fit into `room`.
struct Aspect {
  int width;
  int height;

  // Both sides must be positive, or the divisions here and in steps_within may divide by zero. A
  // 1000x600 layout reduces to 5x3.
  explicit Aspect(PixelSize layout) {
    const int divisor = std::gcd(layout.width, layout.height);
    width = layout.width / divisor;
    height = layout.height / divisor;
  }
  PixelSize times(int steps) const { return {width * steps, height * steps}; }
  int steps_within(int room_width, int room_height) const {
    // A frame larger than the work area makes the room negative; that counts as zero steps.
    return std::max(0, std::min(room_width / width, room_height / height));
  }
};

int place_along(int start, int length, int area_start, int area_length) {
  // Returning early also keeps clamp's upper bound from falling below its lower one.
  if (length > area_length) return area_start;
  return std::clamp(start, area_start, area_start + area_length - length);
}

}  // namespace

WindowFit fit_window(PixelSize layout, PixelRect work_area, FrameInsets frame, double scale) {
  const double full_width = layout.width * scale;
  const PixelSize full{static_cast<int>(std::lround(full_width)),
                       static_cast<int>(std::lround(layout.height * scale))};
  const int room_width = work_area.width - frame.left - frame.right;
  const int room_height = work_area.height - frame.top - frame.bottom;
  if (full.width <= room_width && full.height <= room_height) return {full, 1.0};

  const Aspect aspect(layout);
  const int largest = aspect.steps_within(full.width, full.height);
  // At scale 1, 1000x600 gives largest 200 and smallest 100. A room of 800x500 holds 160 steps:
  // client 800x480, zoom 0.8. The min with `largest` keeps the clamp's bounds in order when one
  // step exceeds the full size.
  const int smallest =
      std::min(largest, static_cast<int>(std::ceil(full_width * kMinimumZoom / aspect.width)));
  const int steps = std::clamp(aspect.steps_within(room_width, room_height), smallest, largest);
  const PixelSize client = aspect.times(steps);
  return {client, client.width / full_width};
}

PixelPoint place_frame(PixelRect frame, PixelRect work_area) {
  return {place_along(frame.x, frame.width, work_area.x, work_area.width),
          place_along(frame.y, frame.height, work_area.y, work_area.height)};
}

}  // namespace shell
