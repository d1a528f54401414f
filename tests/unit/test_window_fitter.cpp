// The window's fit and place, one measure after another as a backend takes
// them, and the zoom the view is held to.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "shell/screens/window_fitter.h"

namespace shell {
namespace {

constexpr PixelSize kLayout{800, 1000};
constexpr FrameInsets kFrame{3, 26, 3, 3};
constexpr PixelRect kLarge{0, 0, 1920, 1040};
constexpr PixelRect kSmall{0, 0, 1366, 728};  // 1366x768 less a task bar
// The fit on kSmall: 4:5 steps of 4x5 within 1360x699.
constexpr PixelSize kSmallClient{556, 695};

// One measure handed to `refit` and what must come back. The measure holds the work area, the
// frame's insets, the scale and the window's current top-left corner; `frame` is the outer
// rectangle expected, insets included.
struct Step {
  const char* what;
  ScreenMeasure measure;
  Placement placement;
  bool fit_changed;
  PixelRect frame;
  bool moved;
};

// One fitter serves the whole list, so `fit_changed` is judged against the step before. The order
// of the steps is part of each test: "the same fit" holds only because the step above it gave that
// fit.
void replay(const std::vector<Step>& steps) {
  WindowFitter fitter(kLayout);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const FitSteps out = fitter.refit(step.measure, step.placement);
    EXPECT_EQ(out.fit_changed, step.fit_changed);
    EXPECT_EQ(out.frame.x, step.frame.x);
    EXPECT_EQ(out.frame.y, step.frame.y);
    EXPECT_EQ(out.frame.width, step.frame.width);
    EXPECT_EQ(out.frame.height, step.frame.height);
    EXPECT_EQ(out.moved, step.moved);
    EXPECT_EQ(fitter.zoom(), out.fit.zoom);
  }
}

// The insets added to the client: 3 + 3 across and 26 + 3 down, so 556x695 becomes a frame of
// 562x724.
constexpr int kSmallOuterWidth = kSmallClient.width + 6;
constexpr int kSmallOuterHeight = kSmallClient.height + 29;

// On the small screen the furthest corner that keeps the frame inside is 1366 - 562 = 804 and 728
// - 724 = 4, so a window at (1000, 100) moves to (804, 4). `Keep` leaves the place alone even when
// the size changes, as the last step shows: 1500 + 806 runs past 1920 and the window stays.
TEST(WindowFitter, ANewFitIsPlacedUnlessTheUserMayBeDraggingTheWindow) {
  replay({
      {"full size where it is",
       {kLarge, kFrame, 1.0, {100, 10}},
       Placement::WhenRefitted,
       true,
       {100, 10, 806, 1029},
       false},
      {"the same fit, off the area: left there",
       {kLarge, kFrame, 1.0, {1500, 10}},
       Placement::WhenRefitted,
       false,
       {1500, 10, 806, 1029},
       false},
      {"on a small screen: fitted and moved in",
       {kSmall, kFrame, 1.0, {1000, 100}},
       Placement::WhenRefitted,
       true,
       {1366 - kSmallOuterWidth, 728 - kSmallOuterHeight, kSmallOuterWidth, kSmallOuterHeight},
       true},
      {"the work area changed, the fit the same: moved in",
       {kSmall, kFrame, 1.0, {1200, 50}},
       Placement::Inside,
       false,
       {1366 - kSmallOuterWidth, 728 - kSmallOuterHeight, kSmallOuterWidth, kSmallOuterHeight},
       true},
      {"inside already: not moved",
       {kSmall, kFrame, 1.0, {10, 2}},
       Placement::Inside,
       false,
       {10, 2, kSmallOuterWidth, kSmallOuterHeight},
       false},
      {"dragged onto the large screen: refitted where it is",
       {kLarge, kFrame, 1.0, {1500, 500}},
       Placement::Keep,
       true,
       {1500, 500, 806, 1029},
       false},
  });
}

// With no insets 800x1000 just fits the height of 1000. The title bar and border then take 29,
// leaving 971: 194 steps of 5 are 970 high, and 194 steps of 4 are 776 wide.
TEST(WindowFitter, TheFrameNotYetKnownThenKnown) {
  // The window manager frames the window after the first fit: the next
  // measure has the frame, and a fit one title bar smaller.
  replay({
      {"unframed",
       {{0, 0, 1366, 1000}, {}, 1.0, {0, 0}},
       Placement::WhenRefitted,
       true,
       {0, 0, 800, 1000},
       false},
      {"framed",
       {{0, 0, 1366, 1000}, kFrame, 1.0, {0, 0}},
       Placement::WhenRefitted,
       true,
       {0, 0, 776 + 6, 970 + 29},
       false},
  });
}

TEST(WindowFitter, TheZoomIsOneBeforeTheFirstFit) {
  WindowFitter fitter(kLayout);
  EXPECT_EQ(fitter.zoom(), 1.0);
  fitter.refit({kSmall, kFrame, 1.0, {0, 0}}, Placement::Inside);
  EXPECT_DOUBLE_EQ(fitter.zoom(), kSmallClient.width / 800.0);
}

// The value to restore is the fitted zoom itself, compared exactly. A difference of 1e-12 must
// give nothing, or rounding alone would have the zoom set again.
TEST(WindowFitter, AZoomTheEngineChangedIsPutBack) {
  struct Case {
    const char* what;
    double fitted;
    double reported;
    std::optional<double> restore;
  };
  const Case cases[] = {
      {"reset to 100 % under a fitted window", 0.695, 1.0, 0.695},
      {"the fit's own zoom reported back", 0.695, 0.695, std::nullopt},
      {"within the engine's rounding", 0.695, 0.695 + 1e-12, std::nullopt},
      {"zoomed in under a full-size window", 1.0, 1.25, 1.0},
      {"full size, unchanged", 1.0, 1.0, std::nullopt},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    EXPECT_EQ(zoom_to_restore(each.fitted, each.reported), each.restore);
  }
}

}  // namespace
}  // namespace shell
