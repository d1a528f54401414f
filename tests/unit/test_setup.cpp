/*
 * Runs the setup hook against a fake application and a temporary profile, then reads the profile's
 * log to see what happened. The hook logs, builds the window and returns while two workers are
 * still waiting, so the log is checked once at return and again after both have finished. A failed
 * build is tested in a child process because it ends the process.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/embedded.h"
#include "app/setup.h"
#include "fake_shell.h"
#include "log_file.h"

namespace vanu {
namespace {

TEST(MainWindow, SettingsOfTheOneWindow) {
  const auto spec = MainWindow();
  EXPECT_EQ(spec.label, "vanu");
  EXPECT_EQ(spec.asset_path, "splash.html");
  EXPECT_EQ(spec.title, "瓦努");
  EXPECT_EQ(spec.inner_size.width, 800);
  EXPECT_EQ(spec.inner_size.height, 1000);
  EXPECT_FALSE(spec.resizable);
  EXPECT_FALSE(spec.maximizable);
  EXPECT_TRUE(spec.decorations);
  EXPECT_FALSE(spec.fullscreen);
  const auto script = embedded::PageScript();
  EXPECT_EQ(spec.initialization_scripts,
            std::vector<std::string>{std::string(script.begin(), script.end())});
  // Checks only that each callback is set; none is called here.
  EXPECT_TRUE(spec.on_navigation && spec.on_new_window && spec.on_page_load);
}

TEST(SetupHook, LogsFirstBuildsTheWindowAndStartsBothWorkers) {
  testing::TemporaryProfile profile;
  auto app = std::make_shared<testing::FakeApp>();
  EXPECT_TRUE(setup(app));
  ASSERT_EQ(app->built.size(), 1u);
  EXPECT_EQ(app->built[0].label, "vanu");
  EXPECT_EQ(profile.log_lines(), std::vector<std::string>{"[native] setup start"})
      << "the hook returns before either worker's delay is over";

  // The workers run on with their own clones of the handle; wait for both.
  for (int i = 0; i < 400 && profile.log_lines().size() < 3; ++i) {
    // Polls for at most 400 times 10 ms, about four seconds, and stops as soon as the third line
    // appears.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The order is part of the check: the icon worker must log before the navigation worker.
  EXPECT_EQ(profile.log_lines(),
            (std::vector<std::string>{"[native] setup start", "[native] set_icon OK 512x512",
                                      "[native] navigate OK -> exeIndex.php"}));
  const auto window = std::static_pointer_cast<testing::FakeWindow>(app->get_window("vanu"));
  EXPECT_EQ(window->navigations(), std::vector<std::string>{VANU_TEST_START_URL});
}

// The child writes into this test's profile: forked from this process, or run
// afresh where there is no fork.
TEST(SetupHookDeathTest, FailedBuildEndsTheProcessAfterTheFirstLine) {
  testing::TemporaryProfile profile;
  const auto shared = profile.share_with_death_test_child();
  auto app = std::make_shared<testing::FakeApp>();
  app->build_error = shell::Error{"a window labelled vanu exists"};
  // The pattern is anchored at both ends, so the message must be all the child writes to standard
  // error.
  EXPECT_DEATH((void)setup(app), "^failed to build vanu window: a window labelled vanu exists\n$");
  EXPECT_EQ(profile.log(), "[native] setup start\n");
}

}  // namespace
}  // namespace vanu
