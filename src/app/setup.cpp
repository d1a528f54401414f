/*
 * Describes the main window and brings it up together with its background work. The hook builds
 * the window first, then starts two detached workers that share nothing with it but the
 * application handle. Delays are spent on those threads, so the hook returns without waiting for
 * them.
 */
#include "app/setup.h"

#include <string>

#include "app/debug_log.h"
#include "app/embedded.h"
#include "app/startup_navigation.h"
#include "app/view_policies.h"
#include "app/window_icon.h"
#include "shell/base/fatal.h"
#include "shell/os/threads.h"

namespace vanu {
namespace {

// The handle is moved into the closure and on into the worker, so each thread holds its own;
// `mutable` is what allows the second move.
void spawn_worker(void (*worker)(shell::AppHandlePtr), shell::AppHandlePtr app) {
  if (!shell::spawn_detached(
          [worker, app = std::move(app)]() mutable { worker(std::move(app)); })) {
    shell::fatal("failed to spawn thread");
  }
}

}  // namespace

shell::WindowSpec MainWindow() {
  const auto script = embedded::PageScript();
  return {
      .label = kMainWindowLabel,
      .asset_path = "splash.html",
      .title = "瓦努",
      .inner_size = {.width = 800, .height = 1000},
      .resizable = false,
      .maximizable = false,
      .decorations = true,
      .fullscreen = false,
      .initialization_scripts = {std::string(script.begin(), script.end())},
      .on_navigation = on_navigation,
      .on_new_window = on_new_window,
      .on_page_load = on_page_load,
  };
}

shell::Result<void> setup(const shell::AppHandlePtr& app) {
  DebugLog("setup start");
  // Must come before the workers, which can only find a window that has been built.
  if (auto window = app->build_window(MainWindow()); !window) {
    shell::fatal("failed to build vanu window: " + window.error().message);
  }
  // The window handle goes out of scope here: the workers find the window
  // again by its label when their delays are over.
  spawn_worker(startup_navigation_worker, app);
  spawn_worker(window_icon_worker, app);
  return {};
}

}  // namespace vanu
