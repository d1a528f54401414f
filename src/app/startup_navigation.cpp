/*
 * Takes the main window to the start page after a pause, on a worker thread because the pause
 * blocks. Each failed step logs its reason and ends the attempt; there is no retry.
 */
#include "app/startup_navigation.h"

#include <thread>

#include "app/debug_log.h"
#include "app/embedded.h"
#include "app/setup.h"
#include "shell/formats/url.h"

namespace vanu {

void startup_navigation_worker(shell::AppHandlePtr app) {
  navigate_after(app, std::chrono::milliseconds(1800), embedded::StartUrl());
}

void navigate_after(const shell::AppHandlePtr& app, std::chrono::nanoseconds delay,
                    std::string_view url) {
  std::this_thread::sleep_for(delay);
  // Looked up after the sleep, since the window may have closed meanwhile.
  const auto window = app->get_window(kMainWindowLabel);
  if (!window) {
    DebugLog("navigate: window not found");
    return;
  }
  const auto parsed = shell::Url::parse(url);
  if (!parsed) {
    DebugLog("url parse ERR: " + parsed.error().message);
    return;
  }
  if (const auto sent = window->navigate(parsed.value()); !sent) {
    DebugLog("navigate ERR: " + sent.error().message);
    return;
  }
  // Fixed text, whatever `url` was.
  DebugLog("navigate OK -> exeIndex.php");
}

}  // namespace vanu
