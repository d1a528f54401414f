// The window's fit to the work area of its monitor: its size and the view's
// zoom at every scale, at the limits and below the smallest that still reads;
// and where the frame goes.
#include <gtest/gtest.h>

#include "shell/screens/window_fit.h"

namespace shell {
namespace {

constexpr PixelSize kLayout{800, 1000};
// A fixed frame's title bar and borders on Windows at 96, 120, 144 and 192 DPI.
constexpr FrameInsets kFrame96{3, 26, 3, 3};
constexpr FrameInsets kFrame120{4, 31, 4, 4};
constexpr FrameInsets kFrame144{5, 37, 5, 5};
constexpr FrameInsets kFrame192{6, 50, 6, 6};

struct FitCase {
  const char* name;
  PixelRect work_area;
  FrameInsets frame;
  double scale;
  PixelSize client;
  double zoom;
};

TEST(WindowFit, SizeAndZoomForEachWorkAreaAndScale) {
  const FitCase cases[] = {
      // Work areas that hold the window: nothing changes.
      {"1920x1040 at 1.0", {0, 0, 1920, 1040}, kFrame96, 1.0, {800, 1000}, 1.0},
      {"2560x1400 at 1.25", {0, 0, 2560, 1400}, kFrame120, 1.25, {1000, 1250}, 1.0},
      {"2560x1560 at 1.5", {0, 0, 2560, 1560}, kFrame144, 1.5, {1200, 1500}, 1.0},
      {"both sides at the limit, 1.0", {0, 0, 806, 1029}, kFrame96, 1.0, {800, 1000}, 1.0},
      {"both sides at the limit, 1.25", {0, 0, 1008, 1285}, kFrame120, 1.25, {1000, 1250}, 1.0},
      {"both sides at the limit, 1.5", {0, 0, 1210, 1542}, kFrame144, 1.5, {1200, 1500}, 1.0},
      {"a frame of none, at the limit", {0, 0, 800, 1000}, {}, 1.0, {800, 1000}, 1.0},
      // One pixel short on either side: the next smaller size in 4:5.
      {"one short in height", {0, 0, 806, 1028}, kFrame96, 1.0, {796, 995}, 0.995},
      {"one short in width", {0, 0, 805, 1029}, kFrame96, 1.0, {796, 995}, 0.995},
      {"one short in height, 1.25", {0, 0, 1008, 1284}, kFrame120, 1.25, {996, 1245}, 0.996},
      // The common laptop screens, their task bars taken off.
      {"1366x728 at 1.0", {0, 0, 1366, 728}, kFrame96, 1.0, {556, 695}, 0.695},
      {"1920x1040 at 1.25", {0, 0, 1920, 1040}, kFrame120, 1.25, {804, 1005}, 0.804},
      {"1920x1040 at 1.5", {0, 0, 1920, 1040}, kFrame144, 1.5, {796, 995}, 796.0 / 1200},
      {"3840x2040 at 2.0", {0, 0, 3840, 2040}, kFrame192, 2.0, {1584, 1980}, 0.99},
      // Wide but low: the height decides.
      {"3000x700 at 1.0", {0, 0, 3000, 700}, kFrame96, 1.0, {536, 670}, 0.67},
      // Narrow but high: the width decides.
      {"700x3000 at 1.0", {0, 0, 700, 3000}, kFrame96, 1.0, {692, 865}, 0.865},
      // A second monitor's work area counts by its size, not its place.
      {"1366x728 right of another", {1920, -200, 1366, 728}, kFrame96, 1.0, {556, 695}, 0.695},
      // Below the smallest that still reads: half size, whatever the room.
      {"800x480 at 1.0", {0, 0, 800, 480}, kFrame96, 1.0, {400, 500}, 0.5},
      {"just at half size", {0, 0, 406, 529}, kFrame96, 1.0, {400, 500}, 0.5},
      {"800x600 at 1.5", {0, 0, 800, 600}, kFrame144, 1.5, {600, 750}, 0.5},
      {"800x600 at 1.25", {0, 0, 800, 600}, kFrame120, 1.25, {500, 625}, 0.5},
      {"no room at all", {0, 0, 0, 0}, kFrame96, 1.0, {400, 500}, 0.5},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowFit fit = fit_window(kLayout, c.work_area, c.frame, c.scale);
    EXPECT_EQ(fit.client, c.client);
    EXPECT_NEAR(fit.zoom, c.zoom, 1e-12);
    // The page lays out at 800x1000 CSS pixels: client = layout x scale x zoom.
    EXPECT_NEAR(fit.client.width / (c.scale * fit.zoom), 800.0, 1e-9);
    EXPECT_NEAR(fit.client.height / (c.scale * fit.zoom), 1000.0, 1e-9);
    if (fit.zoom > kMinimumZoom) {
      EXPECT_LE(fit.client.width + c.frame.left + c.frame.right, c.work_area.width);
      EXPECT_LE(fit.client.height + c.frame.top + c.frame.bottom, c.work_area.height);
    }
  }
}

struct PlaceCase {
  const char* name;
  PixelRect frame;
  PixelRect work_area;
  PixelPoint placed;
};

TEST(WindowFit, FrameIsPlacedInsideTheWorkArea) {
  constexpr PixelRect kLaptop{0, 0, 1366, 728};
  constexpr PixelRect kRight{1366, -100, 1920, 1040};
  const PlaceCase cases[] = {
      {"inside stays", {100, 2, 562, 724}, kLaptop, {100, 2}},
      {"at the corners stays", {804, 4, 562, 724}, kLaptop, {804, 4}},
      {"below the bottom moves up", {100, 20, 562, 724}, {0, 0, 1366, 740}, {100, 16}},
      {"past the right moves left", {1000, 0, 562, 724}, kLaptop, {804, 0}},
      {"above and left moves in", {-50, -30, 562, 724}, kLaptop, {0, 0}},
      {"on another monitor's area", {1300, 900, 806, 1029}, kRight, {1366, -89}},
      {"inside another monitor's area", {2000, -95, 806, 1029}, kRight, {2000, -95}},
      {"taller than the area: top at the top", {100, 300, 406, 529}, {0, 0, 800, 480}, {100, 0}},
      {"larger both ways: the top-left corner", {50, 60, 406, 529}, {0, 0, 300, 300}, {0, 0}},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(place_frame(c.frame, c.work_area), c.placed);
  }
}

}  // namespace
}  // namespace shell
