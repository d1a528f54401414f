/*
 * After a pause on the calling thread, this looks the window up, decodes the icon bytes and hands
 * the image over, stopping at the first step that fails with that step's own log line.
 */
#include "app/window_icon.h"

#include <string>
#include <thread>

#include "app/debug_log.h"
#include "app/embedded.h"
#include "app/setup.h"
#include "shell/formats/image.h"

namespace vanu {

void window_icon_worker(shell::AppHandlePtr app) {
  set_icon_after(app, std::chrono::milliseconds(300), embedded::WindowIconImage());
}

void set_icon_after(const shell::AppHandlePtr& app, std::chrono::nanoseconds delay,
                    std::span<const std::uint8_t> image) {
  std::this_thread::sleep_for(delay);
  // Looked up after the wait, so the window is judged as it stands then, not as it stood at
  // start-up.
  const auto window = app->get_window(kMainWindowLabel);
  if (!window) {
    DebugLog("set_icon: window not found");
    return;
  }
  // Decoding happens here, off the main thread; the shell only applies the result.
  auto decoded = shell::decode_image(image, kIconDecodeLimit);
  if (!decoded) {
    DebugLog("icon decode ERR: " + decoded.error().message);
    return;
  }
  // Both sizes are read before the image is moved into set_icon, because the success line still
  // needs them.
  const auto width = decoded.value().width;
  const auto height = decoded.value().height;
  if (const auto set = window->set_icon(std::move(decoded).value()); !set) {
    DebugLog("set_icon ERR: " + set.error().message);
    return;
  }
  DebugLog("set_icon OK " + std::to_string(width) + "x" + std::to_string(height));
}

}  // namespace vanu
